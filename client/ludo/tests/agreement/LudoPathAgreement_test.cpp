// The client's board paths and the referee's board agree: two gotis that the referee puts
// on the same track square stand on the same cell object on every phone, whatever colour
// the local player has.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "games/ludo/LudoBoard.h"
#include "ludo/LudoPath.h"

using kelvora::room::LudoBoard;

namespace {

nlohmann::json sceneData() {
    std::ifstream in(std::string(KELVORA_SOURCE_ROOT) + "/assets/scenes/GameScene.json");
    return nlohmann::json::parse(in);
}

// Calls fn(object, controller entry) for every controller entry in the scene data.
void forEachController(
    const nlohmann::json& scene,
    const std::function<void(const nlohmann::json&, const nlohmann::json&)>& fn) {
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
        for (const auto& c : o.value("controllers", nlohmann::json::array())) fn(o, c);
        for (const auto& child : o.value("children", nlohmann::json::array())) walk(child);
    };
    for (const auto& o : scene["objects"]) walk(o);
}

// How the screen's data seats the room: the board tag of the seat that takes each colour
// offset d from the local colour (0 the local seat "current"; for the others the
// OpponentArray seat the match controller picks: position 2 for d = 1, 0 for 2, 1 for 3).
std::map<int, std::string> tagByOffset() {
    nlohmann::json scene = sceneData();
    std::map<std::string, std::string> tagOf;
    std::string local;
    std::vector<std::string> opponents;
    forEachController(scene, [&](const nlohmann::json& o, const nlohmann::json& c) {
        const auto fields = c.value("fields", nlohmann::json::object());
        if (fields.contains("PlayerIndex"))
            tagOf[o.value("name", "")] = fields["PlayerIndex"].get<std::string>();
        if (o.value("tag", "") == "current") local = o.value("name", "");
        if (c.value("type", "") == "GameScene")
            opponents = fields.value("OpponentArray", std::vector<std::string>{});
    });
    if (opponents.size() != 3 || local.empty()) return {};
    return {{0, tagOf[local]},
            {1, tagOf[opponents[2]]},
            {2, tagOf[opponents[0]]},
            {3, tagOf[opponents[1]]}};
}

}  // namespace

TEST(LudoPathAgreement, SameSquareOnTheRefereesBoardIsTheSameCellOnScreen) {
    auto tags = tagByOffset();
    ASSERT_EQ(tags.size(), 4u) << "GameScene names its local seat and three opponent seats";
    for (const auto& [d, tag] : tags) ASSERT_TRUE(ludo::pathFor(tag)) << d << ": " << tag;

    for (int local = 1; local <= 4; ++local)
        for (int a = 1; a <= 4; ++a)
            for (int b = 1; b <= 4; ++b) {
                auto pathA = *ludo::pathFor(tags[((a - local) % 4 + 4) % 4]);
                auto pathB = *ludo::pathFor(tags[((b - local) % 4 + 4) % 4]);
                for (int p = 0; p <= ludo::kLastTrackStep; ++p)
                    for (int q = 0; q <= ludo::kLastTrackStep; ++q) {
                        bool sameSquare =
                            LudoBoard::trackSquare(a, p) == LudoBoard::trackSquare(b, q);
                        bool sameCell = ludo::cellOf(pathA, p) == ludo::cellOf(pathB, q);
                        ASSERT_EQ(sameSquare, sameCell)
                            << "local " << local << ": " << a << "@" << p << " " << b << "@" << q;
                    }
            }
}

// The stars and start squares drawn on the board (the cells the design marks safe) are the
// referee's safe squares.
TEST(LudoPathAgreement, TheBoardsSafeCellsAreTheRefereesSafeSquares) {
    std::map<int, bool> safe;
    forEachController(sceneData(), [&](const nlohmann::json& o, const nlohmann::json& c) {
        if (c.value("type", "") == "CellScript")
            safe[std::stoi(o.value("name", "0"))] =
                c.value("fields", nlohmann::json::object()).value("isSafe", true);
    });
    ASSERT_EQ(safe.size(), 76u);
    // With the local player Red, Red's path (Player1) and Green's (Player3) cover the track.
    for (int n = 1; n <= ludo::kTrackCells; ++n) {
        int square = -1;
        for (int p = 0; p <= ludo::kLastTrackStep && square < 0; ++p) {
            if (ludo::cellOf(*ludo::pathFor("Player1"), p) == n)
                square = LudoBoard::trackSquare(1, p);
            if (ludo::cellOf(*ludo::pathFor("Player3"), p) == n)
                square = LudoBoard::trackSquare(2, p);
        }
        ASSERT_GE(square, 0) << n;
        EXPECT_EQ(safe[n], LudoBoard::isSafeSquare(square)) << "cell " << n;
    }
}

// Off the track (home columns, home) no two seats ever share a cell, as on the referee's
// board where home columns are private.
TEST(LudoPathAgreement, HomeColumnsArePrivate) {
    std::map<int, std::string> owner;
    for (const char* tag : {"Player1", "Player2", "Player3", "Player4"})
        for (int p = 51; p <= ludo::kHomeStep; ++p) {
            int c = ludo::cellOf(*ludo::pathFor(tag), p);
            EXPECT_GT(c, ludo::kTrackCells);
            EXPECT_TRUE(owner.emplace(c, tag).second) << "cell " << c;
            EXPECT_EQ(LudoBoard::trackSquare(1, p), -1);
        }
}
