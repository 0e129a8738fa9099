/*
 * Drives the add-cash panel through taps and typing in a fresh lobby per scenario, with
 * MAKE_PAYMENT_REQUEST answered by a script. The tests follow an amount from the client's own
 * checks to the request, and the server's reply to either the payment page or a message. What they
 * compare is mainly the toast, the requests sent, the addresses opened and whether BuyCoinPanel is
 * still shown.
 */
#include "wallet/AddCash.h"

#include <gtest/gtest.h>

#include "wallet/tests/WalletTestKit.h"

using wallettest::fieldOf;
using wallettest::json;
using wallettest::Lobby;
using wallettest::reply;

namespace {

// A failed ASSERT_TRUE leaves only this helper: the failure is recorded, but the calling test goes
// on.
void openAddCash(Lobby& l) {
    l.h().tap("AddCashbtn");
    ASSERT_TRUE(l.h().shown("BuyCoinPanel"));
}

TEST(AddCash, ValidationShowsTheFirstFailingRuleAndSendsNothing) {
    struct Case {
        const char* typed;
        const char* message;  // nullptr: sent as typed
    } cases[] = {
        {"", "Enter amount you want to add."},
        {"9", "add minimum value 10."},
        {"0", "add minimum value 10."},
        {"10", nullptr},
        {"12345", nullptr},  // no upper limit and no rule on multiples here
    };
    for (const auto& c : cases) {
        Lobby l;
        // A refusal is scripted even for the amounts that pass, as these cases look only at
        // whether the request was sent and with what fields.
        l.w.on("MAKE_PAYMENT_REQUEST", reply("INVALID", "held"));
        openAddCash(l);
        if (*c.typed) l.h().type("amount", c.typed);
        l.h().tap("AddBtn");
        l.w.settle(60);
        if (c.message) {
            EXPECT_EQ(l.w.toast(), c.message) << c.typed;
            EXPECT_TRUE(l.w.sent("MAKE_PAYMENT_REQUEST").empty()) << c.typed;
        } else {
            ASSERT_EQ(l.w.sent("MAKE_PAYMENT_REQUEST").size(), 1u) << c.typed;
            EXPECT_EQ(fieldOf(l.w.sent("MAKE_PAYMENT_REQUEST")[0], "coin"), c.typed);
            EXPECT_EQ(fieldOf(l.w.sent("MAKE_PAYMENT_REQUEST")[0], "user_id"), "4107");
        }
    }
}

TEST(AddCash, PresetsMarkOnlyThePressedOneAndReopeningResets) {
    Lobby l;
    openAddCash(l);
    l.h().tap("fiftyBtn");
    // The second press has to take the mark off fiftyBtn again.
    l.h().tap("fivehundredBtn");
    EXPECT_EQ(l.h().inputText("amount"), "500");
    EXPECT_EQ(l.h().sprite("fivehundredBtn"), "images/new/selected_amount");
    for (const char* b : {"fiftyBtn", "onehundredBtn", "twohundredBtn"})
        EXPECT_EQ(l.h().sprite(b), "images/new/unselected_amount") << b;
    l.call("BuyCoinPanel", "closepanel");
    openAddCash(l);
    EXPECT_EQ(l.h().inputText("amount"), "");
    EXPECT_EQ(l.h().sprite("fivehundredBtn"), "images/new/unselected_amount");
}

TEST(AddCash, AnOrderOpensThePaymentPageAndClosesThePanel) {
    Lobby l;
    l.w.on("MAKE_PAYMENT_REQUEST", reply("OK", "", json{{"order_id", "ord_7Kq-2"}}));
    openAddCash(l);
    l.h().tap("onehundredBtn");
    l.h().tap("AddBtn");
    ASSERT_TRUE(l.w.waitFor([&] { return !l.h().shown("BuyCoinPanel"); }));
    const auto& opened = l.h().engine().device().openedURLs();
    // Calling back() on an empty list is undefined, so the test stops here if no page was opened.
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(),
              ApiSettings::current().endpoint() + "app_payment.php?order_id=ord_7Kq-2");
}

// The order id is pasted into an address: anything but a plain id is refused with a message.
TEST(AddCash, AnOrderIdThatIsNotPlainOpensNothingAndSaysSo) {
    // The ids try an added parameter, a path, an empty id and a blank inside; plainId returns
    // false for each of them.
    for (const char* id : {"7&coin=1", "../admin", "", "a b"}) {
        Lobby l;
        l.w.on("MAKE_PAYMENT_REQUEST", reply("OK", "", json{{"order_id", id}}));
        openAddCash(l);
        l.h().tap("fiftyBtn");
        l.h().tap("AddBtn");
        ASSERT_TRUE(l.w.waitFor([&] { return !l.w.toast().empty(); })) << id;
        EXPECT_EQ(l.w.toast(), "Could not open the payment page. Please try again.") << id;
        EXPECT_TRUE(l.h().engine().device().openedURLs().empty()) << id;
        EXPECT_TRUE(l.h().shown("BuyCoinPanel")) << id;
    }
}

TEST(AddCash, ARefusedOrderKeepsThePanelOpenWithTheServersMessage) {
    Lobby l;
    l.w.on("MAKE_PAYMENT_REQUEST", reply("INVALID", "At most 100000 coins per payment."));
    openAddCash(l);
    // 200000 passes the client's checks, which have no upper limit, so the refusal can only come
    // from the server's reply.
    l.h().type("amount", "200000");
    l.h().tap("AddBtn");
    ASSERT_TRUE(l.w.waitFor([&] { return !l.w.toast().empty(); }));
    EXPECT_EQ(l.w.toast(), "At most 100000 coins per payment.");
    EXPECT_TRUE(l.h().shown("BuyCoinPanel"));
    EXPECT_TRUE(l.h().engine().device().openedURLs().empty());
}

}  // namespace
