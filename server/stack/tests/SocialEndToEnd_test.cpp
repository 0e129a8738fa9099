// The social screens with every real part: six players finish three paid Ludo tables on the real
// room server, then the first place's desktop client, driven by its autoplay scripts (login.txt,
// social.txt), finds the match on both leaderboard tabs, shares the referral invitation and
// sends a complaint the API server accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/ClientStackTest.h"

namespace kelvora::stack {
namespace {

TEST_F(ClientStackTest, TheLeaderboardShowsARealMatchResultAndTheSocialScreensWork) {
    // Three paid tables: six players on the board, so places 4 to 6 are rows of the list.
    const long long fee = 50, prize = 2 * fee - 2 * fee / 10;
    std::vector<Player> ps = players(6, 1000);
    for (std::size_t t = 0; t < 3; ++t) {
        Table table(stack.roomPort("ludo"), {ps[2 * t], ps[2 * t + 1]}, tableProperties(1, fee, 2));
        ASSERT_TRUE(table.seated()) << table.failure() << "\n" << stack.roomOutput("ludo");
        Table::Outcome out = table.play(room::ScriptedGame::Ludo);
        ASSERT_FALSE(winnerOf(out.result).empty()) << "no winner: " << out.result.dump();
    }
    // The match records land after the results went out; the first place is one of the
    // winners, as the server ranks them.
    Json board;
    ASSERT_TRUE(eventually([&] {
        board = stack.call("TODAY_LEADER_BOARD_SCORE", {}, ps[0].token);
        return board["data"].is_array() && board["data"].size() == 6;
    })) << board.dump()
        << stack.roomOutput("ludo");
    const std::string firstName = board["data"][0].value("winner_name", "");
    EXPECT_EQ(board["data"][0].value("winning", ""), std::to_string(prize));
    auto first =
        std::find_if(ps.begin(), ps.end(), [&](const Player& p) { return p.name == firstName; });
    ASSERT_NE(first, ps.end()) << board.dump();
    const Player& winner = *first;

    const Json service = Json::parse(readAll(stack.dir() + "/service.json"));
    const Json& prizes = service["game_constrains"]["leaderBoard"];
    ASSERT_TRUE(prizes.is_array() && !prizes.empty());
    const Json me = stack.call("USER_INFO", {{"user_id", winner.id}}, winner.token);
    const std::string code = me["data"]["user"].value("r_code", "");
    ASSERT_FALSE(code.empty()) << me.dump();

    namespace fs = std::filesystem;
    const char* kept = std::getenv("KELVORA_STACK_SHOTS");
    if (!kept || !*kept) {
        fs::create_directories(KELVORA_STACK_SHOTS_DIR "/social");
        setenv("KELVORA_STACK_SHOTS", KELVORA_STACK_SHOTS_DIR "/social", 1);
    }
    std::vector<std::unique_ptr<ChildProcess>> clients;
    clients.push_back(client(winner,
                             {{"FIRST_NAME", winner.name},
                              {"FIRST_WINNINGS", std::to_string(prize)},
                              {"FIRST_PRIZE", prizes[0].get<std::string>()},
                              {"BOARD_PRIZE", prizes[0].get<std::string>()}},
                             {"login.txt", "social.txt"}));
    finish(clients, std::chrono::seconds(120));
    if (!kept || !*kept) unsetenv("KELVORA_STACK_SHOTS");

    const std::string log = readAll(outputOf(winner));
    const std::string invitation =
        winner.name +
        " invited you to play Kelvora-First ever real money ludo game.Enter referral code '" +
        code + "' & get signup bonus of flat Rs." +
        service["game_constrains"].value("referral_coin_old_user", "") +
        ". Download Now: " + service["game_constrains"].value("app_url", "");
    EXPECT_NE(log.find(invitation), std::string::npos) << invitation << "\n" << log;
}

}  // namespace
}  // namespace kelvora::stack
