/*
 * Turns the text of one amount field into a payment order and opens the order's page. The preset
 * buttons only write into the field that typing uses, so validate() and AddAction() both work from
 * that text alone. AddAction() sends it with the stored player id, and onOrder() takes the reply
 * through the envelope, refusal and order id checks before it builds a page address. Once a page
 * has opened the panel closes itself; a failure on the way leaves it up with the amount still in
 * the field.
 */
#include "wallet/AddCash.h"

#include "api/APIManager.h"
#include "api/ApiReplies.h"
#include "api/ApiReply.h"
#include "api/ApiRequests.h"
#include "api/ApiSettings.h"
#include "core/GameConstantData.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "wallet/WalletText.h"

namespace {

constexpr const char* kSelected = "images/new/selected_amount";
constexpr const char* kUnselected = "images/new/unselected_amount";
constexpr const char* kNoPaymentPage = "Could not open the payment page. Please try again.";

void markPreset(engine::GameObject* button, bool selected) {
    wallet::showSprite(button, selected ? kSelected : kUnselected);
}

}  // namespace

AddCash::AddCash() {
    action("ShowPanel", [this] { ShowPanel(); });
    action("FiftyAction", [this] { FiftyAction(); });
    action("OneHunderdAction", [this] { OneHunderdAction(); });
    action("twoHunderdAction", [this] { twoHunderdAction(); });
    action("FiveHunderdAction", [this] { FiveHunderdAction(); });
    action("AddAction", [this] { AddAction(); });
    action("closepanel", [this] { closepanel(); });
}

void AddCash::Awake() {
    needs({"amount", "fiftyBtn", "onehundredBtn", "twohundredBtn", "fivehundredBtn"});
    amount = ref("amount");
    fiftyBtn = ref("fiftyBtn");
    onehundredBtn = ref("onehundredBtn");
    twohundredBtn = ref("twohundredBtn");
    fivehundredBtn = ref("fivehundredBtn");
}

void AddCash::OnEnable() {
    wallet::hideToast(engine());
}

void AddCash::ShowPanel() {
    screen::setText(amount, "");
    unmarkPresets();
    // validate() compares against this floor: with 10, a typed 9 gets "add minimum value 10." and
    // a typed 10 passes.
    minAmt = 10;
}

void AddCash::unmarkPresets() {
    for (engine::GameObject* b : {fiftyBtn, onehundredBtn, twohundredBtn, fivehundredBtn})
        markPreset(b, false);
}

// All four buttons are cleared before one is marked, so at most one preset shows as selected. The
// mark is only a picture; the amount that counts is the text written here.
void AddCash::preset(int value, engine::GameObject* pressed) {
    screen::setText(amount, std::to_string(value));
    unmarkPresets();
    markPreset(pressed, true);
}

void AddCash::FiftyAction() {
    preset(50, fiftyBtn);
}
void AddCash::OneHunderdAction() {
    preset(100, onehundredBtn);
}
void AddCash::twoHunderdAction() {
    preset(200, twohundredBtn);
}
void AddCash::FiveHunderdAction() {
    preset(500, fivehundredBtn);
}

std::string AddCash::validate() const {
    const std::string text = screen::textOf(amount);
    if (text.empty()) return "Enter amount you want to add.";
    // The test below is for a missing value, not for zero; a number that was read but is too small
    // goes on to the minimum rule and gets its own message.
    const auto coins = wallet::wholeCoins(text);
    // Text that is not a whole number cannot be an amount; it is treated as no amount.
    if (!coins) return "Enter amount you want to add.";
    if (*coins < minAmt) return "add minimum value " + std::to_string(minAmt) + ".";
    return "";
}

void AddCash::AddAction() {
    const std::string problem = validate();
    if (!problem.empty()) {
        GameConstantData::showToast(&gameObject(), problem);
        return;
    }
    APIManager* api = APIManager::getInstance();
    if (!api) return;
    // The reply can arrive after the panel is gone, and the handler captures this, so it is
    // wrapped by life_. The field is read again here, in the same call that validated it, so the
    // text sent is the text checked.
    api->startRequest(
        ApiRequests::makePaymentRequest(SecurePlayerPrefs::GetString("PLAYER_ID"),
                                        screen::textOf(amount)),
        life_.reply([this](bool status, const std::string& reply) { onOrder(status, reply); }));
}

void AddCash::onOrder(bool status, const std::string& reply) {
    if (!status) return;
    const auto parsed = ApiReply::parse(reply);
    if (!parsed) return;
    if (!parsed->ok()) {
        // A refusal (an amount above the server's limit, say) is told, not swallowed.
        if (!parsed->message.empty()) GameConstantData::showToast(&gameObject(), parsed->message);
        return;
    }
    const std::string orderId = ApiReplies::paymentOrderId(*parsed);
    // The id becomes part of a web address, so its form is checked before the address is built;
    // other characters could change where the address leads. The log line leaves the id itself
    // out.
    if (!wallet::plainId(orderId)) {
        engine().log().write("Payment order id refused: not a plain id");
        GameConstantData::showToast(&gameObject(), kNoPaymentPage);
        return;
    }
    const std::string page =
        ApiRequests::paymentPageUrl(ApiSettings::current().endpoint(), orderId);
    // Closing comes after the opening has succeeded, so that a player whose browser did not open
    // can press the button again.
    if (!screen::openWebAddress(engine(), page)) {
        GameConstantData::showToast(&gameObject(), kNoPaymentPage);
        return;
    }
    closepanel();
}

void AddCash::closepanel() {
    gameObject().setActive(false);
}
