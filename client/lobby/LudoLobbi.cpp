/*
 * Runs a carousel of three cards over three fixed slots. Awake resolves the scene objects, settles
 * the slot positions and places the cards; OnEnable fills the captions from stored preferences. An
 * arrow press goes through slide, which changes each card's slot index, moves the card there and
 * updates the dots. The pressed arrow then hides, and a delayed call shows it again.
 */
#include "lobby/LudoLobbi.h"

#include <nlohmann/json.hpp>

#include "core/SecurePlayerPrefs.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

namespace {

const char* const kDotOff = "images/new/unselected";
const char* const kDotOn = "images/new/selected";

// A slot position from the scene data ([x, y]), else the given default.
engine::Vec2 positionField(const nlohmann::json& value, engine::Vec2 fallback) {
    // Anything but an array of exactly two numbers gives the fallback, so a missing or malformed
    // field leaves the default in place.
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        return fallback;
    return {value[0].get<float>(), value[1].get<float>()};
}

}  // namespace

LudoLobbi::LudoLobbi() {
    action("LeftClick", [this] { LeftClick(); });
    action("RightClick", [this] { RightClick(); });
    action("Close", [this] { Close(); });
    action("ActiveLeft", [this] { ActiveLeft(); });
    action("ActiveRight", [this] { ActiveRight(); });
    needs({"LeftBtn", "RightBtn", "Indicator", "practice", "OneOnOne", "friends", "OneOnFour",
           "online1On1", "online1On4", "friend", "offline"});
}

void LudoLobbi::Awake() {
    LudoPanel = &gameObject();
    LeftBtn = ref("LeftBtn");
    RightBtn = ref("RightBtn");
    practice = ref("practice");
    OneOnOne = ref("OneOnOne");
    friends = ref("friends");
    OneOnFour = ref("OneOnFour");
    online1On1 = ref("online1On1");
    online1On4 = ref("online1On4");
    friend_ = ref("friend");
    offline = ref("offline");
    // The dots are the children of the indicator, first dot first.
    Indicator.clear();
    if (engine::GameObject* dots = ref("Indicator"))
        for (const auto& dot : dots->children()) Indicator.push_back(dot.get());

    // Without a scene value, a slot takes the position its card has in the scene. This must be
    // read before the loop below moves the cards.
    Left = positionField(field("Left"), practice ? practice->transform.position : Left);
    Mid = positionField(field("Mid"), OneOnOne ? OneOnOne->transform.position : Mid);
    Rignt = positionField(field("Rignt"), friends ? friends->transform.position : Rignt);

    GameButton = {{0, practice}, {1, OneOnOne}, {2, friends}};
    for (const GameButtonType& card : GameButton)
        if (card.Button) card.Button->transform.position = slotPosition(card.index);

    // Looks up the entry in the last slot; with the table above that is friends, so dot 2 is lit
    // at the start.
    int dot = 0;
    for (size_t i = 0; i < GameButton.size(); ++i) {
        if (GameButton[i].index == 2) {
            dot = static_cast<int>(i);
            break;
        }
    }
    selectDot(dot);
}

void LudoLobbi::OnEnable() {
    screen::setText(online1On1, SecurePlayerPrefs::GetString("LUDO_ONLINE1ON1"));
    screen::setText(online1On4, SecurePlayerPrefs::GetString("LUDO_ONLINE1ON4"));
    screen::setText(friend_, SecurePlayerPrefs::GetString("LUDO_FRIENDS"));
    screen::setText(offline, SecurePlayerPrefs::GetString("LUDO_OFFLINE_TEXT"));
}

engine::Vec2 LudoLobbi::slotPosition(int slot) const {
    return slot == 0 ? Left : slot == 1 ? Mid : Rignt;
}

void LudoLobbi::selectDot(int dot) {
    for (size_t i = 0; i < Indicator.size(); ++i) {
        engine::GameObject* d = Indicator[i];
        if (!d->image()) d->addImage();
        d->image()->sprite = static_cast<int>(i) == dot ? kDotOn : kDotOff;
    }
}

void LudoLobbi::slide(int step) {
    // The slot whose card wraps round: 0 when moving left, 2 when moving right. For step -1 the
    // slots change 0 to 2, 1 to 0 and 2 to 1.
    const int wrapFrom = step < 0 ? 0 : 2;
    for (GameButtonType& card : GameButton) {
        const int old = card.index;
        card.index = old == wrapFrom ? 2 - wrapFrom : old + step;
        if (!card.Button) continue;
        // A card still gliding from the last press starts afresh from where it is.
        engine().tweens().cancelAll(card.Button);
        // The wrapping card jumps to the other end, while its neighbours glide one slot.
        if (old == wrapFrom)
            card.Button->transform.position = slotPosition(card.index);
        else
            engine().tweens().move(card.Button, slotPosition(card.index), kGlideSeconds,
                                   engine().time());
        // Each call relights the whole row, so the last card with a button decides. With all three
        // present that is friends: moving it from slot 2 to 1 leaves dot 1 lit.
        selectDot(card.index);
    }
}

void LudoLobbi::LeftClick() {
    slide(-1);
    // The arrow stays away until the cards have arrived, so two quick presses move once.
    screen::setShown(LeftBtn, false);
    invoke(kArrowBackSeconds, [this] { ActiveLeft(); });
}

void LudoLobbi::RightClick() {
    slide(+1);
    // Only the pressed arrow hides. The left one can still be pressed during the glide, and slide
    // then cancels the running moves.
    screen::setShown(RightBtn, false);
    invoke(kArrowBackSeconds, [this] { ActiveRight(); });
}

void LudoLobbi::ActiveLeft() {
    screen::setShown(LeftBtn, true);
}

void LudoLobbi::ActiveRight() {
    screen::setShown(RightBtn, true);
}

void LudoLobbi::Close() {
    screen::setShown(LudoPanel, false);
}
