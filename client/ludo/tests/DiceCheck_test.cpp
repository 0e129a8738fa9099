// The player's dice check against the published recipe's known answers, and whole matches
// heard message by message: honest, with a roll altered, and with the proofs missing.
#include "match/DiceCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "matchlink/MatchMessage.h"

namespace {

const std::string kZeroSeed(64, '0');
const std::string kZeroCommitment =
    "66687aadf862bd776c8fc18b8e9f8e20089714856ee233b3902a591d0d5f2925";
// Indexed from 0, while the verdict texts count rolls from 1: kZeroRolls[5], a 2, is "roll 6" in a
// warning.
const std::vector<int> kZeroRolls = {1, 3, 4, 5, 6, 2, 5, 1, 2, 4, 3, 2};

// The parse result is dereferenced unchecked, so j has to be a message that MatchMessage::parse
// accepts.
MatchMessage msg(const nlohmann::json& j) {
    return *MatchMessage::parse(j.dump());
}
nlohmann::json roll(const std::string& player, int value) {
    return {{"TAG", "DICE_ROLL"}, {"PLAYER", player}, {"VALUE", std::to_string(value)}};
}

// Feeds a match: the deal, then `middle`, then a result revealing `seed`.
DiceCheck::Verdict play(const std::vector<nlohmann::json>& middle,
                        const std::string& seed = kZeroSeed,
                        const std::string& commitment = kZeroCommitment) {
    DiceCheck check;
    nlohmann::json deal = {{"TAG", "START_DEAL"}, {"MATCH_ID", "ludo-5e1f"}};
    // An empty commitment leaves the field out of the deal altogether, which is how a case stands
    // for a server that announced none; the seed below works the same way.
    if (!commitment.empty()) deal["COMMITMENT"] = commitment;
    EXPECT_FALSE(check.hear(msg(deal)));
    // No message before the result may yield a verdict, and a failure prints the message that did.
    for (const auto& m : middle) EXPECT_FALSE(check.hear(msg(m))) << m.dump();
    nlohmann::json result = {{"TAG", "WINNER_PLAYER"}, {"VALUE", "90"}, {"MATCH_ID", "ludo-5e1f"}};
    if (!seed.empty()) result["SEED"] = seed;
    auto v = check.hear(msg(result));
    EXPECT_TRUE(v.has_value());
    // EXPECT_TRUE does not stop the helper, so a missing verdict falls back to a default one
    // instead of dereferencing an empty optional.
    return v.value_or(DiceCheck::Verdict{});
}

// The twelve known rolls, two players taking turns, with the messages between rolls.
std::vector<nlohmann::json> honestMatch() {
    std::vector<nlohmann::json> out;
    // Each roll takes three messages, so roll n (from 0) sits at index 3 * n + 1; the tests below
    // edit and insert by that sum. Even rolls belong to player 17, odd ones to 30.
    for (std::size_t n = 0; n < kZeroRolls.size(); ++n) {
        const std::string player = n % 2 ? "30" : "17";
        out.push_back({{"TAG", "TURN"}, {"PLAYER", player}});
        out.push_back(roll(player, kZeroRolls[n]));
        out.push_back({{"TAG", "DICE_ROLL_DONE_COMPLETE"}, {"PLAYER", player}});
    }
    return out;
}

}  // namespace

TEST(DiceCheck, TheRecipeGivesThePublishedAnswers) {
    auto zero = DiceCheck::parseSeed(kZeroSeed);
    ASSERT_TRUE(zero);
    EXPECT_EQ(DiceCheck::commitmentOf(*zero), kZeroCommitment);
    std::string counting;  // bytes 00 01 02 ... 1f, in upper case, which is accepted too
    for (int i = 0; i < 32; ++i) {
        // Two hex digits and the terminating null that snprintf writes.
        char two[3];
        std::snprintf(two, sizeof two, "%02X", i);
        counting += two;
    }
    auto bytes = DiceCheck::parseSeed(counting);
    ASSERT_TRUE(bytes) << counting;
    EXPECT_EQ(DiceCheck::commitmentOf(*bytes),
              "630dcd2966c4336691125448bbb25b4ff412a49c732db2c8abc1b8581bd710dd");
    const std::vector<int> countingRolls = {6, 6, 1, 2, 3, 1, 1, 1, 3, 2, 4, 6};
    // rollAt depends only on the seed and the roll's index, so each roll can be checked without
    // replaying the ones before it.
    for (std::size_t n = 0; n < 12; ++n) {
        EXPECT_EQ(DiceCheck::rollAt(*zero, n), kZeroRolls[n]) << n;
        EXPECT_EQ(DiceCheck::rollAt(*bytes, n), countingRolls[n]) << n;
    }
    // Refused are an empty text, one that is too short, and a long one that opens with letters
    // outside the hex digits.
    for (const char* bad :
         {"", "00", "zz00000000000000000000000000000000000000000000000000000000000000"})
        EXPECT_FALSE(DiceCheck::parseSeed(bad)) << bad;
}

TEST(DiceCheck, AnHonestMatchIsVerifiedAndARepeatedPendingRollIsNotCountedTwice) {
    // Roll number 3 is at index 3 * 3 + 1 = 10, so inserting at 11 puts the repeat before that
    // roll's "DICE_ROLL_DONE_COMPLETE", while it still counts as pending.
    auto middle = honestMatch();
    // Player 30 comes back from the background while its roll (number 3) is pending: the
    // positions, then the same roll again.
    middle.insert(middle.begin() + 11, {{{"TAG", "RESET_GOTI"}, {"PLAYER", "17"}, {"INDEX", "1"}},
                                        roll("30", kZeroRolls[3])});
    const auto v = play(middle);
    EXPECT_TRUE(v.verified()) << v.text();
    // Thirteen "DICE_ROLL" messages were heard; the repeat must not move the count on, or every
    // later roll would be compared with the wrong index.
    EXPECT_EQ(v.rolls, 12);
    EXPECT_EQ(v.matchId, "ludo-5e1f");
    EXPECT_EQ(v.text(),
              "Dice verified: all 12 rolls of match ludo-5e1f came from the seed the server "
              "committed to");
}

TEST(DiceCheck, EveryBrokenProofIsAWarning) {
    auto altered = honestMatch();
    altered[3 * 5 + 1]["VALUE"] = "6";  // the sixth roll, a 2, shown as a 6
    // The pending roll is a 5 and the repeat says 1, so it is taken as a new roll, the fifth.
    // There the seed gives kZeroRolls[4] = 6, hence the problem text expected below.
    auto repeatChanged = honestMatch();
    repeatChanged.insert(repeatChanged.begin() + 11,
                         {{{"TAG", "RESET_GOTI"}, {"PLAYER", "30"}}, roll("30", 1)});
    auto unreadable = honestMatch();
    // Index 1 is the first "DICE_ROLL"; its value is text but no number.
    unreadable[1]["VALUE"] = "six";
    // Still well-formed hex, differing only in its last digit, so this case gets past the seed
    // parsing and fails on the commitment.
    std::string otherSeed = kZeroSeed;
    otherSeed.back() = '1';
    struct Case {
        const char* name;
        std::vector<nlohmann::json> middle;
        std::string seed, commitment;
        DiceCheck::Verdict::Kind kind;
        std::string problem;
    } cases[] = {
        {"altered roll", altered, kZeroSeed, kZeroCommitment, DiceCheck::Verdict::Kind::Failed,
         "roll 6 showed 6, the seed gives 2"},
        {"a repeat that is not the pending roll", repeatChanged, kZeroSeed, kZeroCommitment,
         DiceCheck::Verdict::Kind::Failed, "roll 5 showed 1, the seed gives 6"},
        {"unreadable roll", unreadable, kZeroSeed, kZeroCommitment,
         DiceCheck::Verdict::Kind::Failed, "roll 1 had no readable value"},
        {"another seed", honestMatch(), otherSeed, kZeroCommitment,
         DiceCheck::Verdict::Kind::Failed, "the revealed seed does not match the commitment"},
        {"seed not hex", honestMatch(), "seed", kZeroCommitment, DiceCheck::Verdict::Kind::Failed,
         "the revealed seed is not 64 hex digits"},
        {"no seed", honestMatch(), "", kZeroCommitment, DiceCheck::Verdict::Kind::NotChecked,
         "the server revealed no seed"},
        {"no commitment", honestMatch(), kZeroSeed, "", DiceCheck::Verdict::Kind::NotChecked,
         "no commitment was announced at the deal"},
    };
    // Proofs that are absent give NotChecked and proofs that contradict give Failed, yet both must
    // read as a warning that names the match.
    for (const auto& c : cases) {
        const auto v = play(c.middle, c.seed, c.commitment);
        EXPECT_EQ(v.kind, c.kind) << c.name;
        EXPECT_EQ(v.problem, c.problem) << c.name;
        // rfind with position 0 matches only at the start of the text.
        EXPECT_EQ(v.text().rfind("Warning: ", 0), 0u) << c.name << ": " << v.text();
        EXPECT_NE(v.text().find("ludo-5e1f"), std::string::npos) << c.name;
    }
}

TEST(DiceCheck, ADrawAndANewDealEachGetTheirOwnVerdict) {
    DiceCheck check;
    EXPECT_EQ(check.hear(msg({{"TAG", "DRAW_GAME"}}))->kind, DiceCheck::Verdict::Kind::NotChecked)
        << "a result without a deal proves nothing";
    // Match "a" never gets a result. Its 6 would be wrong as a first roll under the seed of "b",
    // which gives 1, so the second deal must clear the rolls as well as the commitment.
    check.hear(msg({{"TAG", "START_DEAL"}, {"MATCH_ID", "a"}, {"COMMITMENT", "00"}}));
    check.hear(msg(roll("17", 6)));
    check.hear(msg({{"TAG", "START_DEAL"}, {"MATCH_ID", "b"}, {"COMMITMENT", kZeroCommitment}}));
    check.hear(msg(roll("17", 1)));
    auto v = check.hear(msg({{"TAG", "DRAW_GAME"}, {"MATCH_ID", "b"}, {"SEED", kZeroSeed}}));
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->verified()) << v->text();
    EXPECT_EQ(v->rolls, 1);
    // The seed fits the commitment and no roll is wrong, so the differing match id alone has to
    // spoil this verdict.
    auto other = DiceCheck();
    other.hear(msg({{"TAG", "START_DEAL"}, {"MATCH_ID", "b"}, {"COMMITMENT", kZeroCommitment}}));
    v = other.hear(msg({{"TAG", "DRAW_GAME"}, {"MATCH_ID", "c"}, {"SEED", kZeroSeed}}));
    EXPECT_EQ(v->problem, "the result names another match");
}
