// The board the screen draws is the referee's: the ladders and snakes recorded in the scene
// data (from the same table the board picture is drawn from) are those the server plays.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "games/snakes/SnakesBoard.h"

namespace {

// Searches depth first, each object before its children, and returns the first match or null. The
// pointer leads into the given JSON, which must outlive it.
const nlohmann::json* findObject(const nlohmann::json& list, const std::string& name) {
    for (const auto& o : list) {
        if (o.value("name", "") == name) return &o;
        if (o.contains("children"))
            if (const nlohmann::json* found = findObject(o["children"], name)) return found;
    }
    return nullptr;
}

// JSON object keys are text, so the starting cell is converted: an entry "5": 20 would become 5 to
// 20. A missing table throws.
std::map<int, int> tableOf(const nlohmann::json& fields, const char* key) {
    std::map<int, int> out;
    for (const auto& [from, to] : fields.at(key).items()) out[std::stoi(from)] = to.get<int>();
    return out;
}

}  // namespace

TEST(SnakesBoardAgreement, TheSceneDrawsTheLaddersSnakesAndCellsTheRefereePlays) {
    std::ifstream in(std::string(KELVORA_SOURCE_ROOT) + "/assets/scenes/SnakeGame.json");
    ASSERT_TRUE(in) << "assets/scenes/SnakeGame.json";
    const nlohmann::json scene = nlohmann::json::parse(in);
    const nlohmann::json* board = findObject(scene.at("objects"), "SnakeBoard");
    ASSERT_NE(board, nullptr);
    const nlohmann::json* fields = nullptr;
    for (const auto& c : board->at("controllers"))
        if (c.value("type", "") == "SnakeBoard") fields = &c.at("fields");
    ASSERT_NE(fields, nullptr);
    // Map equality works both ways: an entry missing on either side, or one with a different end
    // cell, fails the test.
    EXPECT_EQ(tableOf(*fields, "ladders"), kelvora::room::SnakesBoard::ladders());
    EXPECT_EQ(tableOf(*fields, "snakes"), kelvora::room::SnakesBoard::snakes());

    // Every number from 1 to kGoal must be among the children's names; children with other names
    // are allowed.
    std::set<std::string> cells;
    for (const auto& child : board->at("children")) cells.insert(child.value("name", ""));
    for (int n = 1; n <= kelvora::room::SnakesBoard::kGoal; ++n)
        EXPECT_TRUE(cells.count(std::to_string(n))) << "cell " << n;
}
