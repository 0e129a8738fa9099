/*
 * Fills in the redeem form in a scripted lobby and follows it from the client's checks to the
 * ACCOUNT request and back to the panel. A Form holds values that pass, the tests change what they
 * are about, and fill() writes them into the fields before SubmitBtn is tapped. The server's side
 * is a scripted reply, and the second session load after an accepted request is where the new
 * balance and the account details come from. The last tests cover the kind shown on opening and
 * the panel's move with the keyboard.
 */
#include "wallet/RedeemPanel.h"

#include <gtest/gtest.h>

#include "wallet/tests/WalletTestKit.h"

using wallettest::fieldOf;
using wallettest::json;
using wallettest::Lobby;
using wallettest::reply;

namespace {

RedeemPanel& openRedeem(Lobby& l) {
    l.h().tap("RedeemBtn");  // the bottom bar's
    return l.h().controller<RedeemPanel>("redeemCoinPanel");
}

// With a balance of 500 these values pass the checks for all three kinds, so a case needs to
// change only the fields it is about.
struct Form {
    const char* kind = "bank";  // bank, paytm, upi
    const char* amount = "150";
    const char* holder = "Asha K";
    const char* number = "001122";
    const char* again = "001122";
    const char* ifsc = "SBIN0000001";
    const char* paytm = "9876543210";
    const char* upi = "asha@upi";
};

void fill(Lobby& l, const Form& f) {
    const std::string kind = f.kind;
    l.h().tap(kind == "bank"    ? "onlineTransfrtBtn"
              : kind == "paytm" ? "paytmTransfrtBtn"
                                : "upiTransfrtBtn");
    // Writes the fields directly, so those of the kinds not chosen are filled too, and a request
    // that picked up a wrong field would show it.
    auto set = [&](const char* field, const char* text) {
        screen::setText(&l.h().object(field), text);
    };
    set("RedeemCoin", f.amount);
    set("AccountHolderName", f.holder);
    set("AcouontNumber", f.number);
    set("ConfAcouontNumber", f.again);
    set("IFSC", f.ifsc);
    set("paytmMobile", f.paytm);
    set("upiID", f.upi);
}

TEST(RedeemPanel, ValidationRulesApplyInOrderAndTheFirstFailureWins) {
    struct Case {
        const char* what;
        const char* balance;
        Form form;
        const char* message;  // nullptr: sent
    };
    // Starts from a new passing form and applies the change to it, so no case affects the next.
    auto with = [](auto change) {
        Form f;
        change(f);
        return f;
    };
    // Some cases break two rules at once to fix the order. With 99 coins and no amount, the
    // balance message has to win over the one for an empty amount.
    const Case cases[] = {
        {"low balance before anything else", "99", with([](Form& f) { f.amount = ""; }),
         "You must have balance of 100 to redeem an amount."},
        {"empty amount", "500", with([](Form& f) {
             // The holder is missing too, but the amount is checked first.
             f.amount = "";
             f.holder = "";
         }),
         "Please enter coins you want to redeem."},
        {"more than the balance", "500", with([](Form& f) { f.amount = "600"; }),
         "You do not have enough coins to redeem."},
        {"zero", "500", with([](Form& f) { f.amount = "0"; }),
         "Please enter coins you want to redeem."},
        {"not a whole number", "500", with([](Form& f) { f.amount = "1e3"; }),
         "Please enter coins you want to redeem."},
        {"below the minimum", "500", with([](Form& f) { f.amount = "99"; }),
         "Minimum withdraw amount is 100."},
        {"no holder", "500", with([](Form& f) {
             f.holder = "";
             f.number = "";
         }),
         "Please enter account holder name."},
        {"no number", "500", with([](Form& f) { f.number = ""; }),
         "Please enter your account number."},
        {"no number again", "500", with([](Form& f) { f.again = ""; }),
         "Please re-enter your account number."},
        {"numbers differ", "500", with([](Form& f) { f.again = "001123"; }),
         "Your account number does not match."},
        {"no IFSC", "500", with([](Form& f) { f.ifsc = ""; }), "Please enter your IFSC code."},
        {"bank passes at exactly 100", "500", with([](Form& f) { f.amount = "100"; }), nullptr},
        {"paytm number too short", "500", with([](Form& f) {
             f.kind = "paytm";
             f.paytm = "98765";
         }),
         "Enter paytm registered 10 digit mobile number."},
        {"paytm ignores the bank rows", "500", with([](Form& f) {
             // A paytm request carries no holder name, so an empty one must not stop it.
             f.kind = "paytm";
             f.holder = "";
         }),
         nullptr},
        {"no UPI id", "500", with([](Form& f) {
             f.kind = "upi";
             f.upi = "";
         }),
         "Enter your UPI details."},
    };
    for (const Case& c : cases) {
        Lobby l(c.balance);
        l.w.on("ACCOUNT", reply("OK"));
        openRedeem(l);
        EXPECT_EQ(l.h().inputText("totalCoin"), c.balance) << c.what;
        fill(l, c.form);
        l.h().tap("SubmitBtn");
        // A set wait rather than waitFor, because a request that should not be sent gives nothing
        // to wait for.
        l.w.settle(60);
        if (c.message) {
            EXPECT_EQ(l.w.toast(), c.message) << c.what;
            EXPECT_TRUE(l.w.sent("ACCOUNT").empty()) << c.what;
        } else {
            EXPECT_EQ(l.w.sent("ACCOUNT").size(), 1u) << c.what;
        }
    }
}

TEST(RedeemPanel, EachKindSendsItsOwnFieldsAndUpiTravelsAsMobile) {
    struct Case {
        const char* kind;
        screentest::Fields expected;
    } cases[] = {
        {"bank",
         {{"TAG", "ACCOUNT"},
          {"transfer_type", "1"},
          {"user_id", "4107"},
          {"name", "Asha K"},
          {"number", "001122"},
          {"ifsc", "SBIN0000001"},
          {"amount", "150"}}},
        {"paytm",
         {{"TAG", "ACCOUNT"},
          {"transfer_type", "2"},
          {"user_id", "4107"},
          {"mobile", "9876543210"},
          {"amount", "150"}}},
        {"upi",
         {{"TAG", "ACCOUNT"},
          {"transfer_type", "3"},
          {"user_id", "4107"},
          {"mobile", "asha@upi"},
          {"amount", "150"}}},
    };
    for (const auto& c : cases) {
        Lobby l("500");
        l.w.on("ACCOUNT", reply("OK"));
        openRedeem(l);
        Form f;
        f.kind = c.kind;
        fill(l, f);
        l.h().tap("SubmitBtn");
        ASSERT_TRUE(l.w.waitFor([&] { return l.w.sent("ACCOUNT").size() == 1; })) << c.kind;
        auto sent = l.w.sent("ACCOUNT")[0];
        // Keeps only as many fields as expected, in the order sent; with fewer fields sent, resize
        // would add empty ones and the comparison would fail.
        sent.resize(c.expected.size());  // the channel's common fields follow
        EXPECT_EQ(sent, c.expected) << c.kind;
    }
}

TEST(RedeemPanel, AnAcceptedRequestIsRememberedAndRefreshesTheBalance) {
    // Without a stored account in the first session, details found later can only come from what
    // this test does.
    Lobby l("500", [](json& r) { r["data"].erase("account"); });
    // Like the real server, the accepted payout's details come back with the next session.
    l.w.replies["ACCOUNT"] = [&l](const screentest::Fields&) {
        // The new session is scripted inside the ACCOUNT reply, so the lobby's first load still
        // sees 500 coins and only a later one sees 500 - 150 = 350.
        l.w.on("USER_INFO", wallettest::sessionReply([](json& r) {
                   r["data"]["user"]["coin"] = "350";
                   r["data"]["account"] = {{"name", "Asha K"},
                                           {"number", "001122"},
                                           {"ifsc", "SBIN0000001"},
                                           {"mobile", "9876543210"}};
               }));
        return std::optional<std::string>(reply("OK"));
    };
    openRedeem(l);
    fill(l, Form{});
    l.h().tap("SubmitBtn");
    ASSERT_TRUE(l.w.waitFor([&] { return !l.h().shown("redeemCoinPanel"); }));
    EXPECT_EQ(l.w.toast(), "Your redeem request is successful.");
    // The first USER_INFO was the lobby's own load, so a count of 2 proves the refresh.
    ASSERT_TRUE(l.w.waitFor([&] { return l.w.sent("USER_INFO").size() == 2; }));
    l.w.settle(60);
    EXPECT_EQ(l.pref("AccountHolderNames"), "Asha K");
    EXPECT_EQ(l.h().text("Coin"), "Coins: 350");
    openRedeem(l);
    EXPECT_EQ(l.h().inputText("AccountHolderName"), "Asha K");
    EXPECT_EQ(l.h().inputText("AcouontNumber"), "001122");
    // One stored number fills both fields, so the player need not type it again, while the amount
    // below starts empty.
    EXPECT_EQ(l.h().inputText("ConfAcouontNumber"), "001122");
    EXPECT_EQ(l.h().inputText("IFSC"), "SBIN0000001");
    EXPECT_EQ(l.h().inputText("RedeemCoin"), "");
}

TEST(RedeemPanel, ARefusalKeepsTheDetailsAndEmptiesTheAmount) {
    Lobby l("500", [](json& r) { r["data"].erase("account"); });
    l.w.on("ACCOUNT", reply("LOW_BALANCE", "Not enough coins."));
    openRedeem(l);
    fill(l, Form{});
    l.h().tap("SubmitBtn");
    ASSERT_TRUE(l.w.waitFor([&] { return !l.w.toast().empty(); }));
    EXPECT_EQ(l.w.toast(), "Not enough coins.");
    EXPECT_TRUE(l.h().shown("redeemCoinPanel"));
    EXPECT_EQ(l.h().inputText("RedeemCoin"), "");
    EXPECT_EQ(l.h().inputText("AccountHolderName"), "Asha K");
    // The typed name stays in the form, yet nothing is stored after a refusal.
    EXPECT_EQ(l.pref("AccountHolderNames"), "");
}

TEST(RedeemPanel, EveryOpeningStartsOnTheBankKind) {
    Lobby l("500");
    openRedeem(l);
    l.h().tap("paytmTransfrtBtn");
    EXPECT_TRUE(l.h().shown("paytmMobileHolder"));
    EXPECT_FALSE(l.h().shown("IfscHolder"));
    EXPECT_EQ(l.pref("redeem"), "paytm");
    // Alpha tells the chosen kind apart: 255 for the selected button, 127 for the other.
    EXPECT_EQ(l.h().color("paytmTransfrtBtn").a, 255);
    EXPECT_EQ(l.h().color("onlineTransfrtBtn").a, 127);
    l.call("redeemCoinPanel", "ClosePanel");
    openRedeem(l);
    // Opening again has to overwrite the stored paytm; the bank kind is stored as online.
    EXPECT_EQ(l.pref("redeem"), "online");
    EXPECT_TRUE(l.h().shown("IfscHolder"));
    EXPECT_FALSE(l.h().shown("paytmMobileHolder"));
    EXPECT_FALSE(l.h().shown("UPI_ID_Holder"));
}

// The lower fields lift the panel while the keyboard is up, each by its own height above the
// rest place, and the panel comes back when typing ends.
TEST(RedeemPanel, LowerFieldsLiftThePanelUntilTheKeyboardCloses) {
    Lobby l("500");
    openRedeem(l);
    // Read at run time, so the test depends on the distance moved and not on the layout.
    const float rest = l.h().position("redeemCoinPanel").y;
    l.h().tap("IFSC");
    // 0.6 seconds give the move time to end before the position is read.
    l.h().seconds(0.6);
    EXPECT_FLOAT_EQ(l.h().position("redeemCoinPanel").y, rest - 430);
    EXPECT_TRUE(l.h().engine().textEntry().visible());
    l.h().engine().textEntry().setText("SBIN0000009");
    l.h().engine().textEntry().done();
    l.h().seconds(0.6);
    EXPECT_FLOAT_EQ(l.h().position("redeemCoinPanel").y, rest);
    EXPECT_EQ(l.h().inputText("IFSC"), "SBIN0000009");
}

}  // namespace
