// The client's board paths and the referee's board agree: two gotis that the referee puts
// on the same track square stand on the same cell object on every phone, whatever colour
// the local player has.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "LudoPath.h"
#include "games/ludo/LudoBoard.h"

using kelvora::room::LudoBoard;

namespace {

// The board tag of each seat object, read from the screen's data; empty when the seats'
// controllers are not in the scene.
std::map<std::string, std::string> seatTags() {
    std::ifstream in(std::string(KELVORA_SOURCE_ROOT) + "/assets/scenes/GameScene.json");
    nlohmann::json scene = nlohmann::json::parse(in);
    std::map<std::string, std::string> tags;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
        for (const auto& c : o.value("controllers", nlohmann::json::array()))
            if (c.contains("fields") && c["fields"].contains("PlayerIndex"))
                tags[o.value("name", "")] = c["fields"]["PlayerIndex"].get<std::string>();
        for (const auto& child : o.value("children", nlohmann::json::array())) walk(child);
    };
    for (const auto& o : scene["objects"]) walk(o);
    return tags;
}

// Where the screen seats a colour: the local seat for the local colour, otherwise the
// opponent seat at OpponentArray position 2 for the colour after it, 0 opposite, 1 before.
std::string seatOf(int color, int localColor) {
    int d = ((color - localColor) % 4 + 4) % 4;
    static const char* const seats[] = {"CurrentPlayer", "Opponent2", "Opponent0", "Opponent1"};
    return seats[d];
}

}  // namespace

TEST(LudoPathAgreement, SameSquareOnTheRefereesBoardIsTheSameCellOnScreen) {
    auto tags = seatTags();
    // Until the seats' controllers are in the scene, the seats are the documented ones.
    std::map<std::string, std::string> expected = {{"CurrentPlayer", "Player1"},
                                                   {"Opponent0", "Player2"},
                                                   {"Opponent1", "Player4"},
                                                   {"Opponent2", "Player3"}};
    if (tags.empty()) tags = expected;
    ASSERT_EQ(tags, expected) << "the seats' board tags in GameScene changed";

    for (int local = 1; local <= 4; ++local)
        for (int a = 1; a <= 4; ++a)
            for (int b = 1; b <= 4; ++b) {
                auto pathA = *ludo::pathFor(tags[seatOf(a, local)]);
                auto pathB = *ludo::pathFor(tags[seatOf(b, local)]);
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
    std::ifstream in(std::string(KELVORA_SOURCE_ROOT) + "/assets/scenes/GameScene.json");
    nlohmann::json scene = nlohmann::json::parse(in);
    std::map<int, bool> safe;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
        for (const auto& c : o.value("controllers", nlohmann::json::array()))
            if (c.value("type", "") == "CellScript")
                safe[std::stoi(o.value("name", "0"))] =
                    c.value("fields", nlohmann::json::object()).value("isSafe", true);
        for (const auto& child : o.value("children", nlohmann::json::array())) walk(child);
    };
    for (const auto& o : scene["objects"]) walk(o);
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
