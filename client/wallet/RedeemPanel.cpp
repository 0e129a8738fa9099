/*
 * Takes a redeem request from the form to the server for three kinds of payout, and slides the
 * panel while the keyboard is up for a lower field. ShowPanel() has to run first, since it loads
 * the balance that the checks use and selects the bank form. The chosen kind lives in the
 * preferences, not in a member: choose() writes it, validate() and SubmitAction() read it back.
 * Movement runs apart from this: field actions open the keyboard and call lift(), and Update()
 * calls moveToRest() once the keyboard has gone.
 */
#include "wallet/RedeemPanel.h"

#include "api/APIManager.h"
#include "api/ApiReply.h"
#include "api/ApiRequests.h"
#include "core/GameConstantData.h"
#include "core/PreferenceKeys.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "wallet/WalletText.h"

using screen::setShown;
using screen::textOf;

namespace {

constexpr double kMoveSeconds = 0.5;
// Distances from the rest position, in the units of the panel's position; each field further down
// needs 150 more than the one before.
constexpr float kAccountNumberLift = 130, kConfirmLift = 280, kIfscLift = 430;
constexpr engine::Color kChosen{255, 252, 0, 255};
// The same yellow at about half opacity, so an unchosen button looks dimmed rather than
// differently coloured.
constexpr engine::Color kNotChosen{255, 252, 0, 127};

void tint(engine::GameObject* button, bool chosen) {
    if (!button) return;
    if (!button->image()) button->addImage();
    button->image()->color = chosen ? kChosen : kNotChosen;
}

}  // namespace

RedeemPanel::RedeemPanel() {
    action("ShowPanel", [this] { ShowPanel(); });
    action("OnlineTransferAction", [this] { OnlineTransferAction(); });
    action("PaytmTransferAction", [this] { PaytmTransferAction(); });
    action("UPITransferAction", [this] { UPITransferAction(); });
    action("SubmitAction", [this] { SubmitAction(); });
    action("redeemPolicy", [this] { redeemPolicy(); });
    action("ClosePanel", [this] { ClosePanel(); });
    action("AccountNameAction", [this] { AccountNameAction(); });
    action("AccountNumberAction", [this] { AccountNumberAction(); });
    action("ConfirmAccountAction", [this] { ConfirmAccountAction(); });
    action("AccountIFSCAction", [this] { AccountIFSCAction(); });
    action("PaytmMobileAction", [this] { PaytmMobileAction(); });
    action("UPIAction", [this] { UPIAction(); });
    action("RedeemCoinAction", [this] { RedeemCoinAction(); });
    action("ValueChangeAccontNumber", [this] { ValueChangeAccontNumber(); });
    action("ValueChangeConfAcouontNumber", [this] { ValueChangeConfAcouontNumber(); });
    action("ValueChangeIFSC", [this] { ValueChangeIFSC(); });
    action("closeAllKeyboard", [this] { closeAllKeyboard(); });
}

void RedeemPanel::Awake() {
    needs({"totalCoin", "RedeemCoin", "onlineTransfrtBtn", "paytmTransfrtBtn", "upiTransfrtBtn",
           "AccountHolderName", "AcouontNumber", "ConfAcouontNumber", "IFSC", "paytmMobile",
           "upiID", "loading", "AccountNameHolder", "AccountNumberHolder",
           "ConfAccountNumberHolder", "IfscHolder", "paytmMobileHolder", "UPI_ID_Holder"});
    totalCoin = ref("totalCoin");
    RedeemCoin = ref("RedeemCoin");
    onlineTransfrtBtn = ref("onlineTransfrtBtn");
    paytmTransfrtBtn = ref("paytmTransfrtBtn");
    upiTransfrtBtn = ref("upiTransfrtBtn");
    AccountHolderName = ref("AccountHolderName");
    AcouontNumber = ref("AcouontNumber");
    ConfAcouontNumber = ref("ConfAcouontNumber");
    IFSC = ref("IFSC");
    paytmMobile = ref("paytmMobile");
    upiID = ref("upiID");
    loading = ref("loading");
    AccountNameHolder = ref("AccountNameHolder");
    AccountNumberHolder = ref("AccountNumberHolder");
    ConfAccountNumberHolder = ref("ConfAccountNumberHolder");
    IfscHolder = ref("IfscHolder");
    paytmMobileHolder = ref("paytmMobileHolder");
    UPI_ID_Holder = ref("UPI_ID_Holder");
    // Taken before any lift has moved the panel. Every later move is measured from this point, so
    // reading it while the panel is lifted would shift its resting place for good.
    rest_ = gameObject().transform.position;
}

void RedeemPanel::OnEnable() {
    wallet::hideToast(engine());
}

void RedeemPanel::ShowPanel() {
    setShown(loading, false);
    const std::string coin = SecurePlayerPrefs::GetString(PreferenceKeys::PLAYER_COIN);
    screen::setText(totalCoin, coin);
    const auto balance = wallet::wholeCoins(coin);
    if (!balance) return;  // the rest of the opening is skipped, as for any failed step
    // The checks use this number, not the label, and it stays as it was at this opening; coins
    // that change while the panel is open count from the next ShowPanel().
    availableCoin = *balance;
    screen::setText(RedeemCoin, "");
    screen::setText(paytmMobile, SecurePlayerPrefs::GetString(PreferenceKeys::PaytmMobile));
    screen::setText(AccountHolderName,
                    SecurePlayerPrefs::GetString(PreferenceKeys::AccountHolderNames));
    const std::string number = SecurePlayerPrefs::GetString(PreferenceKeys::AccountNumber);
    screen::setText(AcouontNumber, number);
    // Both fields get the remembered number, so a returning player passes the match check without
    // typing it again. Changing one of them makes the check fail until the other is changed too.
    screen::setText(ConfAcouontNumber, number);
    screen::setText(IFSC, SecurePlayerPrefs::GetString(PreferenceKeys::IFSC));
    moveToRest();
    // Opens on the bank form and also overwrites the stored kind, so a choice made at an earlier
    // opening does not carry over.
    OnlineTransferAction();
}

void RedeemPanel::choose(Kind kind) {
    const char* value = kind == Kind::Bank    ? PreferenceValues::REDEEM_BANK
                        : kind == Kind::Paytm ? PreferenceValues::REDEEM_PAYTM
                                              : PreferenceValues::REDEEM_UPI;
    // The stored kind decides what is checked and sent, so it is written together with the button
    // tints and the visible rows; changing one without the others would send a form the player
    // does not see.
    SecurePlayerPrefs::SetString(PreferenceKeys::redeem, value);
    tint(onlineTransfrtBtn, kind == Kind::Bank);
    tint(paytmTransfrtBtn, kind == Kind::Paytm);
    tint(upiTransfrtBtn, kind == Kind::Upi);
    for (engine::GameObject* row :
         {AccountNameHolder, AccountNumberHolder, ConfAccountNumberHolder, IfscHolder})
        setShown(row, kind == Kind::Bank);
    setShown(paytmMobileHolder, kind == Kind::Paytm);
    setShown(UPI_ID_Holder, kind == Kind::Upi);
    setShown(loading, false);
}

void RedeemPanel::OnlineTransferAction() {
    choose(Kind::Bank);
}
void RedeemPanel::PaytmTransferAction() {
    choose(Kind::Paytm);
}
void RedeemPanel::UPITransferAction() {
    choose(Kind::Upi);
}

std::string RedeemPanel::validate() const {
    const std::string text = textOf(RedeemCoin);
    if (text.empty()) return "Please enter coins you want to redeem.";
    const auto amount = wallet::wholeCoins(text);
    // Text that is not a whole number is no amount at all.
    if (!amount) return "Please enter coins you want to redeem.";
    // With 500 coins available, 600 stops here, 0 gets the plain request for an amount, 50 gets
    // the minimum message, and 100 goes on to the payout details.
    if (*amount > availableCoin) return "You do not have enough coins to redeem.";
    if (*amount <= 0) return "Please enter coins you want to redeem.";
    if (*amount < 100) return "Minimum withdraw amount is 100.";
    const std::string kind = SecurePlayerPrefs::GetString(PreferenceKeys::redeem);
    // Only the fields of the stored kind are checked, so an empty field in a hidden row does not
    // block the request.
    if (kind == PreferenceValues::REDEEM_BANK) {
        if (textOf(AccountHolderName).empty()) return "Please enter account holder name.";
        if (textOf(AcouontNumber).empty()) return "Please enter your account number.";
        if (textOf(ConfAcouontNumber).empty()) return "Please re-enter your account number.";
        // The numbers are compared as text, so leading zeros count: "0123" and "123" do not match.
        if (textOf(AcouontNumber) != textOf(ConfAcouontNumber))
            return "Your account number does not match.";
        if (textOf(IFSC).empty()) return "Please enter your IFSC code.";
    } else if (kind == PreferenceValues::REDEEM_PAYTM) {
        const std::string mobile = textOf(paytmMobile);
        if (mobile.empty() || screen::characterCount(mobile) != 10)
            return "Enter paytm registered 10 digit mobile number.";
    } else if (kind == PreferenceValues::REDEEM_UPI) {
        if (textOf(upiID).empty()) return "Enter your UPI details.";
    } else {
        // SubmitAction() sends whatever is neither bank nor Paytm as UPI, so a kind that is unset
        // or unknown has to be stopped here.
        return "Please choose how to receive your money.";
    }
    return "";
}

void RedeemPanel::SubmitAction() {
    // Comes before the form is checked, so a player with 99 coins is told about the balance
    // whatever the fields hold; with 100 the form decides.
    if (availableCoin < 100) {
        GameConstantData::showToast(&gameObject(),
                                    "You must have balance of 100 to redeem an amount.");
        return;
    }
    const std::string problem = validate();
    if (!problem.empty()) {
        GameConstantData::showToast(&gameObject(), problem);
        return;
    }
    APIManager* api = APIManager::getInstance();
    if (!api) return;
    const std::string user = SecurePlayerPrefs::GetString(PreferenceKeys::PLAYER_ID);
    const std::string kind = SecurePlayerPrefs::GetString(PreferenceKeys::redeem);
    const std::string coins = textOf(RedeemCoin);
    // The last branch needs no test of its own because validate() has just turned away every kind
    // but these three.
    ApiForm form = kind == PreferenceValues::REDEEM_BANK
                       ? ApiRequests::accountBank(user, textOf(AccountHolderName),
                                                  textOf(AcouontNumber), textOf(IFSC), coins)
                   : kind == PreferenceValues::REDEEM_PAYTM
                       ? ApiRequests::accountPaytm(user, textOf(paytmMobile), coins)
                       : ApiRequests::accountUpi(user, textOf(upiID), coins);
    // Shown only after the last early return, so a form that fails a check never leaves the
    // spinner turning.
    setShown(loading, true);
    // The handler captures this and may be called long after the press, so life_ wraps it in case
    // the panel has gone by then.
    api->startRequest(std::move(form), life_.reply([this](bool status, const std::string& reply) {
        onReply(status, reply);
    }));
}

void RedeemPanel::onReply(bool status, const std::string& reply) {
    // A failed transport and unreadable text both end up as an empty value, so neither can store
    // details or close the panel; they go straight to clearing the coin field.
    const auto parsed = status ? ApiReply::parse(reply) : std::nullopt;
    if (parsed) {
        setShown(loading, false);
        if (parsed->ok()) {
            // Details are stored only after the server has accepted them, so a refused request
            // does not replace the ones that ShowPanel() fills in. All four are written whatever
            // the kind; a field the player left alone writes back the value it was loaded with.
            SecurePlayerPrefs::SetString(PreferenceKeys::AccountHolderNames,
                                         textOf(AccountHolderName));
            SecurePlayerPrefs::SetString(PreferenceKeys::AccountNumber, textOf(AcouontNumber));
            SecurePlayerPrefs::SetString(PreferenceKeys::PaytmMobile, textOf(paytmMobile));
            SecurePlayerPrefs::SetString(PreferenceKeys::IFSC, textOf(IFSC));
            screen::callOperation(engine().find("TopBar"), "UpdateUserCoin");
            // Anchored to the parent because this panel is switched off two statements later, and
            // the message has to outlast it.
            GameConstantData::showToast(gameObject().parent(),
                                        "Your redeem request is successful.");
            ClosePanel();
        } else {
            GameConstantData::showToast(&gameObject(), parsed->message);
        }
    }
    // Only the amount is cleared. Another request then needs a fresh amount, since validate()
    // rejects an empty field, while the payout details stay for a second try.
    screen::setText(RedeemCoin, "");
}

void RedeemPanel::redeemPolicy() {
    const std::string terms = SecurePlayerPrefs::GetString(PreferenceKeys::TERMS_N_CONDITION);
    // With no address stored, the press does nothing.
    if (!terms.empty()) screen::openWebAddress(engine(), terms);
}

void RedeemPanel::ClosePanel() {
    gameObject().setActive(false);
}

void RedeemPanel::closeAllKeyboard() {
    AccountNameKeyboard = AccountNumberKeyboard = ConfirmAccountNumberKeyboard = IFSCKeyboard =
        PaytmMobileKeyboard = RedeemAmtKeyboard = UPIKeyboard = false;
}

// The flag is one of the panel's own keyboard members, passed by reference. All of them are
// cleared before it is set, so at most one is true. The keyboard starts with the field's present
// text, so the player goes on editing instead of starting over.
void RedeemPanel::openKeyboard(engine::GameObject* field, bool& flag, bool numberPad) {
    closeAllKeyboard();
    flag = true;
    if (!field) return;
    engine().textEntry().open(
        textOf(field), numberPad ? engine::TextKind::Number : engine::TextKind::Default, field);
}

void RedeemPanel::AccountNameAction() {
    openKeyboard(AccountHolderName, AccountNameKeyboard, false);
}
void RedeemPanel::AccountNumberAction() {
    openKeyboard(AcouontNumber, AccountNumberKeyboard, true);
    // Opening the field and the value change action share one path to lift(), which ignores
    // repeats, so a run of calls moves the panel once.
    ValueChangeAccontNumber();
}
void RedeemPanel::ConfirmAccountAction() {
    openKeyboard(ConfAcouontNumber, ConfirmAccountNumberKeyboard, true);
    ValueChangeConfAcouontNumber();
}
void RedeemPanel::AccountIFSCAction() {
    openKeyboard(IFSC, IFSCKeyboard, false);
    ValueChangeIFSC();
}
void RedeemPanel::PaytmMobileAction() {
    openKeyboard(paytmMobile, PaytmMobileKeyboard, false);
}
void RedeemPanel::UPIAction() {
    openKeyboard(upiID, UPIKeyboard, false);
}
void RedeemPanel::RedeemCoinAction() {
    openKeyboard(RedeemCoin, RedeemAmtKeyboard, true);
}

void RedeemPanel::ValueChangeAccontNumber() {
    lift(kAccountNumberLift);
}
void RedeemPanel::ValueChangeConfAcouontNumber() {
    lift(kConfirmLift);
}
void RedeemPanel::ValueChangeIFSC() {
    lift(kIfscLift);
}

// Lifts are measured from the rest position, so moving between lower fields, or a done
// before the last move ended, never leaves the panel off its place.
void RedeemPanel::lift(float by) {
    if (!isMovePanel) return;
    // Stays false until moveToRest() sets it again, so later calls return at the check above while
    // the panel is already lifted.
    isMovePanel = false;
    // A move still running would go on changing the position against the new one. An id of 0 means
    // that no move has been started yet.
    if (tween_) engine().tweens().cancel(tween_);
    // With a rest y of 500, the IFSC lift of 430 aims for y 70; x does not change.
    tween_ = engine().tweens().move(&gameObject(), {rest_.x, rest_.y - by}, kMoveSeconds,
                                    engine().time());
}

void RedeemPanel::moveToRest() {
    // Also stops a lift that is still under way, so that it cannot carry the panel off again after
    // this move.
    if (tween_) engine().tweens().cancel(tween_);
    tween_ = engine().tweens().move(&gameObject(), rest_, kMoveSeconds, engine().time());
    isMovePanel = true;
    // Cleared so that Update() sends the panel back once for each time the keyboard closes, not on
    // every frame without a keyboard.
    openKeyBoard = false;
}

void RedeemPanel::Update() {
    if (screen::isShown(loading)) screen::turn(loading, 5);
    engine::TextEntry& keyboard = engine().textEntry();
    // Remembers that the keyboard has really been seen. A lift can start before the keyboard is
    // visible, and without this flag the next line would send the panel straight back. In
    // sequence: keyboard seen, flag set; keyboard gone, panel returns and flag cleared; still
    // gone, nothing happens.
    if (!openKeyBoard && keyboard.visible()) openKeyBoard = true;
    if (openKeyBoard && !keyboard.visible()) moveToRest();
}
