#include "lobby/CreatePrivateTable.h"

#include <nlohmann/json.hpp>

#include "core/GameConstant.h"
#include "core/GameConstantData.h"
#include "core/SecurePlayerPrefs.h"
#include "lobby/StakePrice.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

namespace {

const char* const kRealPlayersLine =
    "Play Ludo with Real Players \n*Select Amount and Press Play Now";
const char* const kFriendsLine = "Play Ludo with Friends \n*Select Amount and Press Play Now";

std::string pref(const char* key) {
    return SecurePlayerPrefs::GetString(key);
}

struct Tier {
    const char* switchKey;
    const char* captionKey;
    const char* low;
    const char* high;
};
constexpr Tier kTiers[] = {{"LUDO_GAME", "LUDO_TEXT", "50", "100"},
                           {"LUDO_GOLD", "LUDO_GOLD_TEXT", "250", "500"},
                           {"LUDO_PRIME_GAME", "LUDO_PRIME_TEXT", "1000", "2000"}};

}  // namespace

const std::vector<std::string>& CreatePrivateTable::stakes() {
    static const std::vector<std::string> all{"50", "100", "250", "500", "1000", "2000"};
    return all;
}

CreatePrivateTable::CreatePrivateTable() {
    action("play", [this] { play(); });
    action("JoinTableAction", [this] { JoinTableAction(); });
    action("ClosedPanelAction", [this] { ClosedPanelAction(); });
    action("closeAllbutton", [this] { closeAllbutton(); });
    action("DeSelectAll", [this] { DeSelectAll(); });
    needs({"Title", "midTitle", "BottomPanel", "TableImage", "Invest", "Earn", "ludoText",
           "ludoGoldText", "ludoPrimeText", "purchaseCoinPanel"});
}

void CreatePrivateTable::Awake() {
    Title = ref("Title");
    midTitle = ref("midTitle");
    BottomPanel = ref("BottomPanel");
    TableImage = ref("TableImage");
    Invest = ref("Invest");
    Earn = ref("Earn");
    ludoText = ref("ludoText");
    ludoGoldText = ref("ludoGoldText");
    ludoPrimeText = ref("ludoPrimeText");
    purchaseCoinPanel = ref("purchaseCoinPanel");
    if (field("OffImage").is_string()) OffImage = field("OffImage").get<std::string>();
    if (field("OnImage").is_string()) OnImage = field("OnImage").get<std::string>();
    buttons.clear();
    for (const std::string& price : stakes())
        if (engine::GameObject* img = gameObject().findDescendant(price)) buttons.push_back(img);
    if (wired_) return;
    wired_ = true;
    for (engine::GameObject* img : buttons) {
        engine::GameObject* button = img->parent();
        if (button && button->button())
            button->button()->addListener([this, img] { selectPrice(img); });
    }
}

engine::GameObject* CreatePrivateTable::stakeImage(const std::string& price) const {
    for (engine::GameObject* img : buttons)
        if (img->name() == price) return img;
    return nullptr;
}

void CreatePrivateTable::OnEnable() {
    DeSelectAll();
    const std::string type = pref("GAME_TYPE");
    if (type == "PUBLIC") {
        screen::setText(ludoText, pref("LUDO_TEXT"));
        screen::setText(ludoGoldText, pref("LUDO_GOLD_TEXT"));
        screen::setShown(BottomPanel, false);
        screen::setText(midTitle, kRealPlayersLine);
    } else if (type == "PRIVATE") {
        screen::setShown(BottomPanel, true);
        showTierCaptions(false);
        screen::setText(midTitle, kFriendsLine);
        for (const char* price : {"2000", "1000", "500", "250", "100", "50"}) openbutton(price);
    }
}

void CreatePrivateTable::showTierCaptions(bool isPublic) {
    engine::GameObject* labels[] = {ludoText, ludoGoldText, ludoPrimeText};
    for (int i = 0; i < 3; ++i)
        screen::setText(labels[i], isPublic ? pref(kTiers[i].captionKey) : "Select Table");
}

void CreatePrivateTable::ShowPopup(const std::string& msg) {
    closeAllbutton();
    screen::setText(Invest, "Invest:0");
    screen::setText(Earn, "Earn:0");
    screen::setText(Title, msg);
    if (TableImage) {
        if (!TableImage->image()) TableImage->addImage();
        TableImage->image()->sprite = msg == "One on four"  ? "images/4-Players-Live"
                                      : msg == "One on one" ? "images/1-On-1"
                                                            : "images/play-with-friends";
    }
    currentCoin = stakeprice::balance();
    const std::string type = pref("GAME_TYPE");
    if (type == "PUBLIC") {
        showTierCaptions(true);
        screen::setShown(BottomPanel, false);
        for (const Tier& t : kTiers) {
            if (pref(t.switchKey) != "1") continue;
            openbutton(t.low);
            openbutton(t.high);
        }
        screen::setText(midTitle, kRealPlayersLine);
    } else if (type == "PRIVATE") {
        screen::setShown(BottomPanel, true);
        showTierCaptions(false);
        screen::setText(midTitle, kFriendsLine);
        for (const std::string& price : stakes()) openbutton(price);
    }
    if (pref("CHALLENGE_FRIEND") == "CHALLENGE_FRIEND") {
        // A challenge goes to one friend: there is no table of theirs to join.
        screen::setShown(BottomPanel, false);
        SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "CHALLENGE_FRIEND");
    }
}

double CreatePrivateTable::prizeFor(int stake) const {
    return stakeprice::tablePrize(stake, Earning ? 4 : 2);
}

void CreatePrivateTable::selectPrice(engine::GameObject* img) {
    if (!img) return;
    DeSelectAll();
    if (img->image()) img->image()->sprite = OnImage;
    coin = stakeprice::wholeNumber(img->name());
    screen::setText(Invest, "Invest:" + std::to_string(coin));
    screen::setText(Earn, "Earn:" + stakeprice::plainNumber(prizeFor(coin)));
}

void CreatePrivateTable::play() {
    if (coin <= 0) {
        GameConstantData::showToast(&gameObject(), "Please select bet amount.");
        return;
    }
    if (stakeprice::balance() < coin) {
        GameConstantData::showToast(&gameObject(), "You do not have sufficient coin.");
        stopRoutine(addCash_);
        addCash_ = startRoutine(ShowPopup());
        return;
    }
    GameConstantData::entryFee = coin;
    GameConstant::entryFee = coin;
    // The prize shown is the table's price: players who chose the same table find each
    // other's rooms by it.
    GameConstantData::winingAmount = static_cast<int>(prizeFor(coin));
    engine().loadScene("GameScene");
}

engine::Routine CreatePrivateTable::ShowPopup() {
    co_await engine::WaitSeconds{1};
    screen::setShown(purchaseCoinPanel, true);
    screen::callOperation(purchaseCoinPanel, "ShowPanel");
    gameObject().setActive(false);
}

void CreatePrivateTable::JoinTableAction() {
    GameConstantData::entryFee = coin;
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "JOIN_TABLE");
    engine().loadScene("GameScene");
}

void CreatePrivateTable::ClosedPanelAction() {
    coin = 0;
    gameObject().setActive(false);
    SecurePlayerPrefs::SetString("GAME_TYPE", "");
}

void CreatePrivateTable::enable(engine::GameObject* img, bool on) {
    if (!img) return;
    engine::GameObject* button = img->parent();
    if (button && button->button()) button->button()->interactable = on;
    // A closed tier is drawn dimmed, so it does not look tappable.
    if (img->image()) img->image()->color.a = on ? 255 : 90;
}

void CreatePrivateTable::openbutton(const std::string& price) {
    enable(stakeImage(price), true);
}

void CreatePrivateTable::closeAllbutton() {
    for (engine::GameObject* img : buttons) enable(img, false);
}

void CreatePrivateTable::DeSelectAll() {
    for (engine::GameObject* img : buttons)
        if (img->image()) img->image()->sprite = OffImage;
}

void CreatePrivateTable::selectCoin(engine::GameObject* background, int value) {
    if (background && background->image())
        background->image()->sprite = "images/Button_coins_selected";
    GameConstantData::entryFee = value;
    coin = value;
}
