/*
 * Lets the player pick one stake and carries it into the match screen. The mode action writes
 * GAME_TYPE before the panel opens; ShowPopup then decides from it which stakes can be tapped and
 * which texts appear. A tap reaches selectPrice, which keeps the amount in coin, and play or
 * JoinTableAction passes coin to the game's own settings through the virtual setters before
 * loading the scene. What differs between the games comes from rules_ and those virtual methods.
 */
#include "lobby/StakeChooser.h"

#include <nlohmann/json.hpp>

#include "core/SecurePlayerPrefs.h"
#include "lobby/StakePrice.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

namespace {

std::string pref(const char* key) {
    return SecurePlayerPrefs::GetString(key);
}

}  // namespace

const std::vector<std::string>& StakeChooser::stakes() {
    static const std::vector<std::string> all{"50", "100", "250", "500", "1000", "2000"};
    return all;
}

// The rules are held by reference, so the object passed in must outlive the panel.
StakeChooser::StakeChooser(const StakeRules& rules) : rules_(rules) {
    action("play", [this] { play(); });
    action("JoinTableAction", [this] { JoinTableAction(); });
    action("ClosedPanelAction", [this] { ClosedPanelAction(); });
    action("closeAllbutton", [this] { closeAllbutton(); });
    action("DeSelectAll", [this] { DeSelectAll(); });
    needs(
        {"Title", "midTitle", "BottomPanel", "TableImage", "Invest", "Earn", "purchaseCoinPanel"});
    for (const char* caption : rules_.captions) needs({caption});
}

void StakeChooser::Awake() {
    Title = ref("Title");
    midTitle = ref("midTitle");
    BottomPanel = ref("BottomPanel");
    TableImage = ref("TableImage");
    Invest = ref("Invest");
    Earn = ref("Earn");
    for (int i = 0; i < 3; ++i) tierCaptions[i] = ref(rules_.captions[i]);
    purchaseCoinPanel = ref("purchaseCoinPanel");
    // The header's default sprites stay unless the panel's data gives a string.
    if (field("OffImage").is_string()) OffImage = field("OffImage").get<std::string>();
    if (field("OnImage").is_string()) OnImage = field("OnImage").get<std::string>();
    buttons.clear();
    // Stakes without an image are skipped, so positions in buttons need not match stakes();
    // stakeImage therefore searches by name.
    for (const std::string& price : stakes())
        if (engine::GameObject* img = gameObject().findDescendant(price)) buttons.push_back(img);
    // The list is rebuilt on each Awake, but the listeners are added once; a second one would run
    // selectPrice twice per tap.
    if (wired_) return;
    wired_ = true;
    for (engine::GameObject* img : buttons) {
        engine::GameObject* button = img->parent();
        if (button && button->button())
            button->button()->addListener([this, img] { selectPrice(img); });
    }
}

engine::GameObject* StakeChooser::stakeImage(const std::string& price) const {
    for (engine::GameObject* img : buttons)
        if (img->name() == price) return img;
    return nullptr;
}

// PUBLIC opens no stakes here, since ShowPopup does that from the tier switches. With a type other
// than PUBLIC or PRIVATE only the highlight is cleared.
void StakeChooser::OnEnable() {
    DeSelectAll();
    const std::string type = pref("GAME_TYPE");
    if (type == "PUBLIC") {
        showTierCaptions(true);
        screen::setShown(BottomPanel, false);
        screen::setText(midTitle, rules_.realPlayersLine);
    } else if (type == "PRIVATE") {
        screen::setShown(BottomPanel, true);
        showTierCaptions(false);
        screen::setText(midTitle, rules_.friendsLine);
        for (const char* price : {"2000", "1000", "500", "250", "100", "50"}) openbutton(price);
    }
}

void StakeChooser::showTierCaptions(bool isPublic) {
    for (int i = 0; i < 3; ++i)
        screen::setText(tierCaptions[i],
                        isPublic ? pref(rules_.tiers[i].captionKey) : "Select Table");
}

void StakeChooser::ShowPopup(const std::string& msg) {
    // Everything is closed first, so stakes opened for an earlier mode cannot stay open. If only
    // the first tier's switch is "1", just that tier's low and high stakes end up tappable.
    closeAllbutton();
    screen::setText(Invest, "Invest:0");
    screen::setText(Earn, "Earn:0");
    screen::setText(Title, msg);
    if (TableImage) {
        if (!TableImage->image()) TableImage->addImage();
        // The title picks the picture by exact match. When the rules have no four-seat picture,
        // "One on four" falls through to the friends picture.
        TableImage->image()->sprite = rules_.fourSeatPicture && msg == "One on four"
                                          ? rules_.fourSeatPicture
                                      : msg == "One on one" ? "images/1-On-1"
                                                            : "images/play-with-friends";
    }
    currentCoin = stakeprice::balance();
    const std::string type = pref("GAME_TYPE");
    if (type == "PUBLIC") {
        showTierCaptions(true);
        screen::setShown(BottomPanel, false);
        for (const StakeRules::Tier& t : rules_.tiers) {
            if (pref(t.switchKey) != "1") continue;
            openbutton(t.low);
            openbutton(t.high);
        }
        screen::setText(midTitle, rules_.realPlayersLine);
    } else if (type == "PRIVATE") {
        screen::setShown(BottomPanel, true);
        showTierCaptions(false);
        screen::setText(midTitle, rules_.friendsLine);
        for (const std::string& price : stakes()) openbutton(price);
    }
    // Must follow the branches above: PRIVATE has just shown BottomPanel, and a challenge hides it
    // again.
    if (pref("CHALLENGE_FRIEND") == "CHALLENGE_FRIEND") {
        // A challenge goes to one friend: there is no table of theirs to join.
        screen::setShown(BottomPanel, false);
        SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "CHALLENGE_FRIEND");
    }
}

double StakeChooser::prizeFor(int stake) const {
    return stakeprice::tablePrize(stake, seatsPriced());
}

// The image's name is the amount: "250" gives coin 250 and the text "Invest:250". Clearing the old
// highlight first leaves one stake lit. The match settings are not touched until play or
// JoinTableAction.
void StakeChooser::selectPrice(engine::GameObject* img) {
    if (!img) return;
    DeSelectAll();
    if (img->image()) img->image()->sprite = OnImage;
    coin = stakeprice::wholeNumber(img->name());
    screen::setText(Invest, "Invest:" + std::to_string(coin));
    screen::setText(Earn, "Earn:" + stakeprice::plainNumber(prizeFor(coin)));
}

void StakeChooser::play() {
    // Zero means that no stake is chosen yet.
    if (coin <= 0) {
        toast("Please select bet amount.");
        return;
    }
    // A balance equal to the stake is enough; 400 against a stake of 500 is not.
    if (stakeprice::balance() < coin) {
        toast("You do not have sufficient coin.");
        // Drops a wait that is already running, so repeated taps restart the one-second delay
        // instead of queuing several openings of the add-cash panel.
        stopRoutine(addCash_);
        addCash_ = startRoutine(ShowPopup());
        return;
    }
    // The prize shown is the table's price: players who chose the same table find each
    // other's rooms by it.
    setTableFee(coin, static_cast<int>(prizeFor(coin)));
    // The scene loads after the fee is written, so the match finds the chosen stake in its
    // settings.
    engine().loadScene(rules_.matchScene);
}

engine::Routine StakeChooser::ShowPopup() {
    co_await engine::WaitSeconds{1};
    screen::setShown(purchaseCoinPanel, true);
    screen::callOperation(purchaseCoinPanel, "ShowPanel");
    gameObject().setActive(false);
}

// Writes the stake without a prize, unlike play, and marks the selection as JOIN_TABLE before the
// scene loads.
void StakeChooser::JoinTableAction() {
    setEntryFee(coin);
    SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "JOIN_TABLE");
    engine().loadScene(rules_.matchScene);
}

void StakeChooser::ClosedPanelAction() {
    coin = 0;
    gameObject().setActive(false);
    // With the type emptied, OnEnable takes neither of its branches until a mode action writes a
    // new one.
    SecurePlayerPrefs::SetString("GAME_TYPE", "");
}

// The image is the picture and its parent is the button: the parent gets the tappable state, the
// image the opacity. A missing part is skipped.
void StakeChooser::enable(engine::GameObject* img, bool on) {
    if (!img) return;
    engine::GameObject* button = img->parent();
    if (button && button->button()) button->button()->interactable = on;
    // A closed tier is drawn dimmed, so it does not look tappable.
    if (img->image()) img->image()->color.a = on ? 255 : 90;
}

void StakeChooser::openbutton(const std::string& price) {
    enable(stakeImage(price), true);
}

void StakeChooser::closeAllbutton() {
    for (engine::GameObject* img : buttons) enable(img, false);
}

void StakeChooser::DeSelectAll() {
    for (engine::GameObject* img : buttons)
        if (img->image()) img->image()->sprite = OffImage;
}

// Writes the fee at once, where selectPrice leaves that to play, and does not update the Invest
// and Earn texts.
void StakeChooser::selectCoin(engine::GameObject* background, int value) {
    if (background && background->image())
        background->image()->sprite = "images/Button_coins_selected";
    setEntryFee(value);
    coin = value;
}
