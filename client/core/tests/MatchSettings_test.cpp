/*
 * Checks the match settings that GameConstantData and GameConstant each hold as static values, and
 * their calls for sharing and network state. One template reads the start values of either class,
 * so after a change to one side the same check proves that the other kept its own.
 */
#include "core/MatchSettings.h"

#include <gtest/gtest.h>

#include "core/GameConstant.h"
#include "core/GameConstantData.h"
#include "testing/SceneHarness.h"

namespace {

template <class Side>
void expectStartValues() {
    EXPECT_EQ(Side::countTimer, 40.0f);
    EXPECT_EQ(Side::GameType, Side::Practice);
    EXPECT_EQ(Side::UserLimit, 1);
    EXPECT_EQ(Side::entryFee, 0);
    EXPECT_EQ(Side::winingAmount, 0);
    EXPECT_TRUE(Side::MyFriendsList.empty());
}

TEST(MatchSettings, EachSideStartsAsPracticeWithoutFeeAndKeepsItsOwnValues) {
    expectStartValues<GameConstantData>();
    expectStartValues<GameConstant>();
    EXPECT_EQ((std::array{GameConstant::OneToOne, GameConstant::OneToFour, GameConstant::Practice,
                          GameConstant::Private}),
              (std::array{1, 2, 3, 4}));

    GameConstantData::GameType = GameConstantData::OneToOne;
    GameConstantData::UserLimit = 2;
    GameConstantData::entryFee = 50;
    expectStartValues<GameConstant>();
    // The values are static and outlive the test, so this reset also puts them back for whatever
    // runs next in the program.
    GameConstantData::resetMatchSettings();
    expectStartValues<GameConstantData>();
}

TEST(MatchSettings, ShareAndNetworkGoThroughTheDevice) {
    // The static calls are given no engine, yet they must reach the device of this harness.
    engine::SceneHarness h;
    GameConstantData::shareText("Join my table 123456");
    GameConstant::shareText("Use my code");
    ASSERT_EQ(h.engine().device().shares().size(), 2u);
    EXPECT_EQ(h.engine().device().shares()[0].subject, "Share");
    EXPECT_EQ(h.engine().device().shares()[0].text, "Join my table 123456");

    EXPECT_TRUE(GameConstantData::CheckNetworkConnection());
    h.engine().device().setNetworkReachable(false);
    EXPECT_FALSE(GameConstantData::CheckNetworkConnection());
    EXPECT_FALSE(GameConstant::CheckNetworkConnection());
}

}  // namespace
