/*
 * Opens the transaction, game and reward history panels from the lobby and compares the rows they
 * build with scripted server replies. Rows are read as label texts through rows(), which leaves
 * out rows that are inactive or being destroyed, so a result holds only the rows still in use.
 * Replies arrive later than the tap that asks for them, so the tests wait for a row count, a mark
 * or a toast, or let the lobby settle, before comparing.
 */
#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "wallet/tests/WalletTestKit.h"

using wallettest::json;
using wallettest::Lobby;
using wallettest::reply;

namespace {

// The labels of the rows now under a list, row by row.
std::vector<std::vector<std::string>> rows(Lobby& l, const char* list,
                                           std::initializer_list<const char*> labels) {
    std::vector<std::vector<std::string>> out;
    for (auto& row : l.h().object(list).children()) {
        // A row marked for destruction can still be among the children; counting it would make a
        // cleared list look full.
        if (row->destroyPending() || !row->activeSelf()) continue;
        std::vector<std::string> cells;
        for (const char* name : labels) {
            auto* o = row->findDescendant(name);
            // "?" stands for a label that is missing or has no text part, which keeps it apart
            // from a label that is there but empty.
            cells.push_back(o && o->text() ? o->text()->value : "?");
        }
        out.push_back(cells);
    }
    return out;
}

json payment(const char* id, const char* amount, const char* status) {
    return {{"request_id", id},
            {"payed_amount", amount},
            {"payment_date", "2026-12-24"},
            {"status", status}};
}

void openTransactions(Lobby& l) {
    l.h().tap("MenuBtn");
    l.h().tap("TransactionBtn");
}

TEST(TransactionPanel, StatusWordsAndRowsInTheOrderSent) {
    Lobby l;
    // The four payments differ in status: "1" has to read success, "0" Pending, and both "2" and
    // an empty status Failed.
    l.w.on("PAYMENT_HISTORY",
           reply("OK", "",
                 json::array({payment("P3", "500", "1"), payment("P2", "50", "0"),
                              payment("P1", "70", "2"), payment("P0", "9", "")})));
    openTransactions(l);
    EXPECT_TRUE(l.h().shown("TransactionPanel"));
    EXPECT_FALSE(l.h().shown("MenuBarPanel"));
    ASSERT_TRUE(l.w.waitFor([&] { return rows(l, "container", {"status"}).size() == 4; }));
    using R = std::vector<std::string>;
    EXPECT_EQ(rows(l, "container", {"Transaction_id", "AddCoin", "status"}),
              (std::vector<R>{{"P3", "500", "success"},
                              {"P2", "50", "Pending"},
                              {"P1", "70", "Failed"},
                              {"P0", "9", "Failed"}}));
    EXPECT_FALSE(l.h().shown("NoRecord"));
    EXPECT_EQ(l.h().sprite("PurchaseTab"), "New Designs/Assets/Update/Purchase-Active");
}

TEST(TransactionPanel, EmptyHistoriesShowNoRecordAndARefusedRedeemListToo) {
    Lobby l;
    l.w.on("PAYMENT_HISTORY", reply("OK", "", json::array()));
    l.w.on("REDEEM_HISTORY", reply("ERROR", "Try again later."));
    openTransactions(l);
    ASSERT_TRUE(l.w.waitFor([&] { return l.h().shown("NoRecord"); }));
    l.call("TransactionPanel", "CoinPurchaseAction");  // hidden again only by a filled list
    l.h().tap("RedeemTab");
    ASSERT_TRUE(l.w.waitFor([&] { return !l.w.toast().empty(); }));
    EXPECT_EQ(l.w.toast(), "Try again later.");
    EXPECT_TRUE(l.h().shown("NoRecord"));
}

// A reply still on its way for the tab just left must not fill the tab now shown.
TEST(TransactionPanel, ALateReplyForTheTabJustLeftIsDropped) {
    Lobby l;
    // SIZE_MAX means that no purchase request has come in yet.
    size_t held = SIZE_MAX;
    l.w.replies["PAYMENT_HISTORY"] = [&](const screentest::Fields&) -> std::optional<std::string> {
        // The newest request is the one being answered, so its index is kept; returning nothing
        // leaves it open until respond() is called.
        held = l.w.server.received().size() - 1;
        return std::nullopt;
    };
    l.w.on("REDEEM_HISTORY",
           reply("OK", "",
                 json::array(
                     {{{"amount", "150"}, {"date", "d"}, {"remark", "paid"}, {"status", "1"}}})));
    openTransactions(l);
    ASSERT_TRUE(l.w.waitFor([&] { return held != SIZE_MAX; }));
    l.h().tap("RedeemTab");
    ASSERT_TRUE(l.w.waitFor([&] { return rows(l, "container", {"Status"}).size() == 1; }));
    // The purchase reply goes out only once the redeem row is up, so without the drop P9 would
    // join the 150 row.
    l.w.server.respond(held, {200, reply("OK", "", json::array({payment("P9", "500", "1")}))});
    l.w.settle(200);
    EXPECT_EQ(rows(l, "container", {"RedeemCoin", "Status", "remark"}),
              (std::vector<std::vector<std::string>>{{"150", "success", "paid"}}));
    // rows() hides rows that are being destroyed, so purchase rows are looked for by tag across
    // the engine.
    for (auto* row : l.h().engine().findAllWithTag("purchase")) EXPECT_TRUE(row->destroyPending());
    EXPECT_FALSE(l.h().shown("TxnLoading"));
}

TEST(TransactionPanel, SwitchingTabsLeavesNoRowsOfTheOtherTab) {
    Lobby l;
    l.w.on("PAYMENT_HISTORY", reply("OK", "", json::array({payment("P1", "50", "1")})));
    l.w.on("REDEEM_HISTORY", reply("OK", "", json::array({{{"amount", "150"}, {"status", "0"}}})));
    openTransactions(l);
    // The panel opens on purchases, so this order switches away, back and away again.
    for (const char* tab : {"RedeemTab", "PurchaseTab", "RedeemTab"}) {
        l.h().tap(tab);
        l.w.settle(150);
        // Purchase rows are read by "status" and redeem rows by "Status", so the column that holds
        // the result tells which kind of row is shown: column 1 with Pending for RedeemTab, column
        // 0 with success for PurchaseTab.
        const auto shown = rows(l, "container", {"status", "Status"});
        ASSERT_EQ(shown.size(), 1u) << tab;
        EXPECT_EQ(shown[0][std::string(tab) == "RedeemTab" ? 1 : 0],
                  std::string(tab) == "RedeemTab" ? "Pending" : "success")
            << tab;
    }
}

TEST(GameHistory, RowsShowWonOrLossForThisPlayerAndEmptyShowsNoMark) {
    Lobby l;
    auto match = [](const char* room, const char* winner) {
        return json{{"room_id", room},
                    {"join_fee", "50"},
                    {"date", "2026-12-24 18:00"},
                    {"opponent", "Ravi"},
                    {"winner_player", winner}};
    };
    // The player's id is 4107, so only L2 is won; another id and an empty winner both read LOSS.
    l.w.on("LUDO_HISTORY",
           reply("OK", "", json::array({match("L2", "4107"), match("L1", "99"), match("L0", "")})));
    l.w.on("SNAKE_HISTORY", reply("OK", "", json::array()));
    l.h().tap("MenuBtn");
    l.h().tap("GameHistoryBtn");
    ASSERT_TRUE(l.w.waitFor([&] { return rows(l, "Container", {"Result"}).size() == 3; }));
    using R = std::vector<std::string>;
    EXPECT_EQ(rows(l, "Container", {"gameID", "Price", "Opponent", "Result"}),
              (std::vector<R>{{"Game ID:L2", "Join Fee: 50", "Vs: Ravi", "WON"},
                              {"Game ID:L1", "Join Fee: 50", "Vs: Ravi", "LOSS"},
                              {"Game ID:L0", "Join Fee: 50", "Vs: Ravi", "LOSS"}}));
    l.h().tap("SnakeBtn");
    l.w.settle(150);
    EXPECT_TRUE(rows(l, "Container", {"Result"}).empty());
    EXPECT_EQ(l.h().sprite("SnakeBtn"), "New Designs/Assets/Update/Snake-&-ladder-Active");
    EXPECT_EQ(l.h().sprite("LudoBtn"), "New Designs/Assets/Update/Ludo-Inactive");
    EXPECT_FALSE(l.h().object("GameNoRecord").activeSelf());
}

TEST(RewardHistory, EachRewardOnceInRupeesWithAlternatingColours) {
    Lobby l;
    // The second reward has no title and a number as prize: its title label must be empty, and 90
    // must be formatted like a prize sent as text.
    l.w.on("REWARD_HISTORY",
           reply("OK", "",
                 json::array({{{"title", "Ludo win"}, {"date", "24 Dec"}, {"prize", "100000"}},
                              {{"date", "23 Dec"}, {"prize", 90}}})));
    // Two full visits before the third would leave extra rows if reopening did not clear the list.
    for (int visit = 0; visit < 2; ++visit) {
        l.h().tap("RewardsButton");
        ASSERT_TRUE(l.w.waitFor([&] { return rows(l, "RewardList", {"Coin"}).size() == 2; }));
        l.w.settle(100);
        l.call("RewardHistory", "backToLobby");
    }
    l.h().tap("RewardsButton");
    ASSERT_TRUE(l.w.waitFor([&] { return l.w.sent("REWARD_HISTORY").size() == 3; }));
    l.w.settle(150);
    using R = std::vector<std::string>;
    // 100000 is grouped the Indian way, the last three digits and then pairs, which gives
    // 1,00,000.00.
    EXPECT_EQ(rows(l, "RewardList", {"Title", "Date", "Coin"}),
              (std::vector<R>{{"Ludo win", "Date : 24 Dec", "\u20b91,00,000.00"},
                              {"", "Date : 23 Dec", "\u20b990.00"}}));
    std::vector<engine::Color> colours;
    for (auto& row : l.h().object("RewardList").children())
        if (!row->destroyPending()) colours.push_back(row->image()->color);
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0], (engine::Color{111, 3, 3, 255}));
    EXPECT_EQ(colours[1], (engine::Color{255, 158, 1, 255}));
}

}  // namespace
