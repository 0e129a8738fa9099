// `kelvora-room verify` on the match log the real room server wrote: played matches verify,
// an altered roll is caught.
#include <fstream>

#include "match/MatchLogVerifier.h"
#include "support/StackTest.h"

using namespace kelvora::stack;
using kelvora::room::ScriptedGame;

namespace {

// Plays two matches on one room server, then checks its log and a copy with one changed roll three
// ways: the verifier class in process, the `verify` command and the Python checker.
TEST_F(StackTest, VerifyConfirmsTheDiceOfPlayedMatchesAndCatchesAnAlteredRoll) {
    ASSERT_TRUE(stack.startRoom("ludo"));
    std::vector<Player> ps = players(2, 1000);
    std::vector<std::string> matches;
    // Order matters: matches[0] becomes the two-player match with fee 50 and matches[1] the free
    // one, and the checks below rely on those positions.
    for (const Json& props : {tableProperties(1, 50, 2), tableProperties(3, 0, 2)}) {
        // Type 3 seats ps[0] alone, so only finished[0] exists at both tables.
        std::vector<Player> seated = props.value("GameType", 0) == 3 ? std::vector{ps[0]} : ps;
        Table table(stack.roomPort("ludo"), seated, props);
        ASSERT_TRUE(table.seated()) << table.failure();
        Table::Outcome out = table.play(ScriptedGame::Ludo);
        ASSERT_TRUE(out.finished[0]);
        matches.push_back(out.result.value("MATCH_ID", ""));
    }
    const std::string log = stack.matchLog("ludo"), altered = stack.dir() + "/altered.log";
    {
        // One roll of the paid match changed to another face.
        std::ifstream in(log);
        // This stream closes at the end of the block, which flushes the copy before anything reads
        // it.
        std::ofstream out(altered);
        std::string line;
        bool changed = false;
        while (std::getline(in, line)) {
            Json entry = Json::parse(line);
            if (!changed && entry.value("event", "") == "roll" &&
                entry.value("match", "") == matches[0]) {
                // Stays within 1 to 6 yet always differs from the rolled face: 3 becomes 4, 6
                // becomes 1.
                entry["value"] = entry.value("value", 1) % 6 + 1;
                changed = true;
            }
            out << entry.dump() << "\n";
        }
        // Without a changed roll the copy would verify, and the failures below would wrongly point
        // at the verifier.
        ASSERT_TRUE(changed);
    }
    // The log the server wrote is what the verifier reads.
    std::ifstream alteredIn(altered);
    auto audits = kelvora::room::MatchLogVerifier().audit(alteredIn);
    // Stops here on a wrong count, since the next lines index both audits.
    ASSERT_EQ(audits.size(), 2u);
    EXPECT_FALSE(audits[0].verified());
    EXPECT_TRUE(audits[1].verified());

    CommandResult verified = runCommand({KELVORA_ROOM_BINARY, "verify", log});
    EXPECT_EQ(verified.exit_code, 0) << verified.output;
    for (const auto& id : matches)
        EXPECT_NE(verified.output.find(id + ": OK"), std::string::npos) << verified.output;
    // One bad match sets the exit code for the whole log, while the untouched match still gets its
    // OK line.
    CommandResult caught = runCommand({KELVORA_ROOM_BINARY, "verify", altered});
    EXPECT_EQ(caught.exit_code, 1) << caught.output;
    EXPECT_NE(caught.output.find(matches[0] + ": FAILED"), std::string::npos) << caught.output;
    EXPECT_NE(caught.output.find(matches[1] + ": OK"), std::string::npos) << caught.output;

    // The checker written from the published recipe alone, with none of our code, agrees.
    CommandResult independent = runCommand({"/usr/bin/env", "python3", KELVORA_DICE_CHECKER, log});
    EXPECT_EQ(independent.exit_code, 0) << independent.output;
    for (const auto& id : matches)
        EXPECT_NE(independent.output.find(id + ": OK"), std::string::npos) << independent.output;
    // Rejecting the altered copy shows that the checker's agreement above is not blanket
    // acceptance.
    CommandResult independent_caught =
        runCommand({"/usr/bin/env", "python3", KELVORA_DICE_CHECKER, altered});
    EXPECT_EQ(independent_caught.exit_code, 1) << independent_caught.output;
    EXPECT_NE(independent_caught.output.find(matches[0] + ": FAILED"), std::string::npos)
        << independent_caught.output;
}

}  // namespace
