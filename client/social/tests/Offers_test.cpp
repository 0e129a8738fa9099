/*
 * Checks the lobby's offers panel from the player's side: a scripted session reply supplies the
 * offer list, a button tap opens the panel, and the cell labels are read back as text. Both tests
 * shape the reply while the lobby is being built, because the panel shows what the session
 * brought.
 */
#include <gtest/gtest.h>

#include "social/OfferList.h"
#include "social/tests/SocialTestKit.h"

using socialtest::json;
using socialtest::labelIn;
using socialtest::Lobby;

namespace {

// Titles count from 0, so offer i belongs in cell i. With withDescriptions false the key is left
// out altogether rather than set to an empty string.
json offers(int n, bool withDescriptions = true) {
    json out = json::array();
    for (int i = 0; i < n; ++i) {
        json o{{"title", "Offer " + std::to_string(i)}};
        if (withDescriptions) o["description"] = "About offer " + std::to_string(i);
        out.push_back(o);
    }
    return out;
}

// Title and description of each of the panel's five cells, "-" for a cell not shown.
std::vector<std::string> cells(Lobby& l) {
    std::vector<std::string> out;
    for (int i = 0; i < 5; ++i) {
        auto& c = l.h().object("OfferCell" + std::to_string(i));
        // An empty label leaves nothing after the bar, as in "Offer 0|", while a missing label
        // would give "?".
        out.push_back(c.activeSelf() ? labelIn(c, "Title") + "|" + labelIn(c, "Description") : "-");
    }
    return out;
}

}  // namespace

TEST(OfferList, FillsOneCellPerOfferAsFarAsTheCellsGo) {
    using V = std::vector<std::string>;
    struct Case {
        const char* label;
        json list;
        V expected;
    } cases[] = {
        {"fewer offers than cells", offers(3),
         V{"Offer 0|About offer 0", "Offer 1|About offer 1", "Offer 2|About offer 2", "-", "-"}},
        {"more offers than cells", offers(7),
         V{"Offer 0|About offer 0", "Offer 1|About offer 1", "Offer 2|About offer 2",
           "Offer 3|About offer 3", "Offer 4|About offer 4"}},
        {"no descriptions", offers(1, false), V{"Offer 0|", "-", "-", "-", "-"}},
    };
    for (auto& c : cases) {
        // A fresh lobby for each case, so no cell can keep text from the previous list.
        Lobby l("1250", [&](json& r) { r["data"]["game_info"]["offers"] = c.list; });
        l.h().tap("OffersButton");
        EXPECT_TRUE(l.h().shown("OfferList")) << c.label;
        EXPECT_EQ(cells(l), c.expected) << c.label;
        EXPECT_FALSE(l.h().shown("NoOffers")) << c.label;
        EXPECT_TRUE(l.w.toast().empty()) << c.label;
    }
}

TEST(OfferList, ASessionWithoutOffersSaysSoAndCloseHidesThePanel) {
    // Erasing the key covers a reply with no list at all, which is not the same as an empty list.
    Lobby l("1250", [](json& r) { r["data"]["game_info"].erase("offers"); });
    l.h().tap("OffersButton");
    EXPECT_TRUE(l.h().shown("NoOffers"));
    EXPECT_EQ(cells(l), (std::vector<std::string>(5, "-")));
    l.call("OfferList", "backToLobby");
    EXPECT_FALSE(l.h().shown("OfferList"));
}
