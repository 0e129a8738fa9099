/*
 * Builds match logs in memory by driving a FairDice and a MemoryMatchLog together, then has
 * MatchLogVerifier audit the lines as a stream. An untouched log must verify, a changed one must
 * show problems, and one without its reveal must do neither. The tests edit lines by position, so
 * they rely on the order loggedMatch writes: the commitment first, then the rolls, one booster and
 * the reveal last. The final test takes an honest and a changed log through runVerify by way of a
 * real file.
 */
#include "match/MatchLogVerifier.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "match/FairDice.h"
#include "match/MatchLog.h"
#include "match/VerifyCommand.h"

using namespace kelvora::room;

namespace {

// A finished match of `rolls` rolls, logged as a referee logs it.
std::vector<std::string> loggedMatch(const std::string& id, int rolls) {
    MemoryMatchLog log;
    FairDice dice;
    log.commit(id, "ludo", dice.commitmentHex());
    for (int i = 0; i < rolls; ++i) {
        // Read before the roll in a statement of its own: as arguments of one call, dice.count()
        // and dice.roll() could be evaluated in either order.
        auto n = dice.count();
        log.roll(id, n, "17", dice.roll());
    }
    log.booster(id, "17", 6);
    log.reveal(id, dice.seedHex());
    return log.lines();
}

std::vector<MatchAudit> auditLines(const std::vector<std::string>& lines) {
    std::stringstream in;
    for (const auto& l : lines) in << l << "\n";
    return MatchLogVerifier().audit(in);
}

}  // namespace

TEST(MatchLogVerifier, AnHonestLogVerifies) {
    auto lines = loggedMatch("ludo-a", 40);
    auto second = loggedMatch("ludo-b", 3);
    // All six lines of ludo-b land between ludo-a's booster and its reveal, so the verifier must
    // keep the two matches apart while both are open.
    lines.insert(lines.end() - 1, second.begin(), second.end());  // interleaved matches
    auto audits = auditLines(lines);
    ASSERT_EQ(audits.size(), 2u);
    for (const auto& a : audits) EXPECT_TRUE(a.verified()) << a.match;
    EXPECT_EQ(audits[0].rolls_checked, 40u);
    EXPECT_EQ(audits[0].boosters, 1u);
}

TEST(MatchLogVerifier, EveryTamperingIsCaught) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> tamper;
    } cases[] = {
        {"a roll value changed",
         [](std::vector<std::string>& l) {
             auto m = nlohmann::json::parse(l[3]);
             // For a die value of 1 to 6 this gives a different one in the same range (3 becomes
             // 4, 6 becomes 1), so a range check alone can't expose the change.
             m["value"] = m["value"].get<int>() % 6 + 1;
             l[3] = m.dump();
         }},
        {"another seed revealed",
         [](std::vector<std::string>& l) {
             l.back() =
                 nlohmann::json{
                     {"match", "ludo-a"}, {"event", "reveal"}, {"seed", FairDice().seedHex()}}
                     .dump();
         }},
        {"the commitment replaced",
         [](std::vector<std::string>& l) {
             l[0] = nlohmann::json{{"match", "ludo-a"},
                                   {"event", "commit"},
                                   {"commitment", FairDice().commitmentHex()}}
                        .dump();
         }},
        {"a roll removed", [](std::vector<std::string>& l) { l.erase(l.begin() + 2); }},
        {"a line that is no entry",
         [](std::vector<std::string>& l) { l.insert(l.begin() + 1, "not json"); }},
    };
    for (const auto& c : cases) {
        auto lines = loggedMatch("ludo-a", 10);
        c.tamper(lines);
        bool anyFailed = false;
        // Looks at problems rather than verified(), since a match without its reveal is unverified
        // yet has none; any one audit may carry the problem.
        for (const auto& a : auditLines(lines)) anyFailed = anyFailed || !a.problems.empty();
        EXPECT_TRUE(anyFailed) << c.what;
    }
}

TEST(MatchLogVerifier, AMatchStillRunningIsNotVerifiedButNotFailed) {
    auto lines = loggedMatch("ludo-a", 5);
    // Drops the reveal, which is the last line.
    lines.pop_back();
    auto audits = auditLines(lines);
    ASSERT_EQ(audits.size(), 1u);
    EXPECT_FALSE(audits[0].verified());
    EXPECT_TRUE(audits[0].problems.empty());
}

TEST(VerifyCommand, ExitStatusTellsTheOutcome) {
    std::string path = ::testing::TempDir() + "verify_cmd_test.log";
    auto write = [&](const std::vector<std::string>& lines) {
        std::ofstream out(path, std::ios::trunc);
        for (const auto& l : lines) out << l << "\n";
    };
    auto run = [&] {
        std::string verify = "verify";
        char* argv[] = {verify.data(), path.data()};
        return runVerify(2, argv);
    };
    write(loggedMatch("ludo-a", 8));
    EXPECT_EQ(run(), 0);
    auto bad = loggedMatch("ludo-a", 8);
    auto m = nlohmann::json::parse(bad[1]);
    m["value"] = m["value"].get<int>() % 6 + 1;
    bad[1] = m.dump();
    write(bad);
    EXPECT_EQ(run(), 1);
    std::string verify = "verify";
    char* noFile[] = {verify.data()};
    EXPECT_EQ(runVerify(1, noFile), 2);
    std::remove(path.c_str());
}
