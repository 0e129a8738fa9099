#include "match/FairDice.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

using kelvora::room::DiceSeed;
using kelvora::room::FairDice;

namespace {

DiceSeed countingSeed() {
    DiceSeed s{};
    for (int i = 0; i < 32; ++i) s[i] = static_cast<unsigned char>(i);
    return s;
}

}  // namespace

// Known answers computed independently (Python hmac/hashlib) from the published recipe.
TEST(FairDice, RollsAndCommitmentFollowThePublishedRecipe) {
    struct Case {
        DiceSeed seed;
        const char* commitment;
        std::array<int, 12> rolls;
    } cases[] = {
        {DiceSeed{},
         "66687aadf862bd776c8fc18b8e9f8e20089714856ee233b3902a591d0d5f2925",
         {1, 3, 4, 5, 6, 2, 5, 1, 2, 4, 3, 2}},
        {countingSeed(),
         "630dcd2966c4336691125448bbb25b4ff412a49c732db2c8abc1b8581bd710dd",
         {6, 6, 1, 2, 3, 1, 1, 1, 3, 2, 4, 6}},
    };
    for (const auto& c : cases) {
        FairDice dice(c.seed);
        EXPECT_EQ(dice.commitmentHex(), c.commitment);
        for (std::size_t n = 0; n < c.rolls.size(); ++n) {
            EXPECT_EQ(dice.count(), n);
            EXPECT_EQ(dice.roll(), c.rolls[n]) << "roll " << n;
        }
    }
}

TEST(FairDice, EveryMatchDrawsItsOwnSeed) {
    std::set<std::string> seeds;
    for (int i = 0; i < 50; ++i) seeds.insert(FairDice().seedHex());
    EXPECT_EQ(seeds.size(), 50u);
}

TEST(FairDice, SeedHexRoundTripsAndRejectsAnythingElse) {
    FairDice dice;
    DiceSeed parsed{};
    ASSERT_TRUE(FairDice::parseSeedHex(dice.seedHex(), parsed));
    EXPECT_EQ(parsed, dice.seed());
    for (std::string bad : {std::string(""), std::string(63, 'a'), std::string(65, 'a'),
                            std::string(64, 'g'), std::string(62, '0') + "-1"})
        EXPECT_FALSE(FairDice::parseSeedHex(bad, parsed)) << bad;
}

// A million rolls: the six faces must be uniform. Chi-square with 5 degrees of freedom;
// 20.515 is the 0.1 % critical value, so a fair die fails this one run in a thousand seeds
// and the fixed seed keeps the test deterministic.
TEST(FairDice, AMillionRollsAreUniform) {
    FairDice dice(countingSeed());
    const int n = 1'000'000;
    std::array<long, 7> counts{};
    for (int i = 0; i < n; ++i) counts[dice.roll()]++;
    EXPECT_EQ(counts[0], 0);
    double expected = n / 6.0, chi2 = 0;
    for (int face = 1; face <= 6; ++face) chi2 += std::pow(counts[face] - expected, 2) / expected;
    EXPECT_LT(chi2, 20.515) << "faces 1..6: " << counts[1] << " " << counts[2] << " " << counts[3]
                            << " " << counts[4] << " " << counts[5] << " " << counts[6];
}
