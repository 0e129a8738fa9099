/*
 * Runs a row of three cards whose state is the slot number stored with each card: the card with
 * index 0 is the middle one. Awake places the cards and lights the matching dot. The arrows call
 * slide, which renumbers two cards, starts their glides, moves the dot and locks the arrows for a
 * moment. The captions are read from the preferences whenever the panel is enabled.
 */
#include "lobby/SnakeLobbi.h"

#include "core/SecurePlayerPrefs.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

SnakeLobbi::SnakeLobbi() {
    action("LeftClick", [this] { LeftClick(); });
    action("RightClick", [this] { RightClick(); });
    action("Close", [this] { Close(); });
    needs({"LeftBtn", "RightBtn", "Indicator", "Left", "Mid", "Rignt", "OneOnOne", "friends",
           "practice", "online", "friend", "offline"});
}

void SnakeLobbi::Awake() {
    SnakePanel = &gameObject();
    LeftBtn = ref("LeftBtn");
    RightBtn = ref("RightBtn");
    Left = ref("Left");
    Mid = ref("Mid");
    Rignt = ref("Rignt");
    OneOnOne = ref("OneOnOne");
    friends = ref("friends");
    practice = ref("practice");
    online = ref("online");
    friend_ = ref("friend");
    offline = ref("offline");
    Indicator.clear();
    // The dots stay owned by their parent; Indicator keeps plain pointers in child order, so dot 1
    // stands for card 1.
    if (engine::GameObject* dots = ref("Indicator"))
        for (const auto& dot : dots->children()) Indicator.push_back(dot.get());

    // Friends and practice both start in the right slot. That works because slide puts the
    // entering card in place before it glides.
    GameButton = {{0, OneOnOne}, {1, friends}, {1, practice}};
    for (const GameButtonType& card : GameButton)
        if (card.Button && slotPosition(card.index))
            card.Button->transform.position = slotPosition(card.index)->transform.position;
    for (std::size_t i = 0; i < GameButton.size(); ++i)
        if (GameButton[i].index == 0) {
            selectDot(i);
            break;
        }
}

void SnakeLobbi::OnEnable() {
    screen::setText(online, SecurePlayerPrefs::GetString("SNAKE_ONLINE"));
    screen::setText(friend_, SecurePlayerPrefs::GetString("SNAKE_FRIENDS"));
    screen::setText(offline, SecurePlayerPrefs::GetString("SNAKE_OFFLINE_TEXT"));
}

engine::GameObject* SnakeLobbi::slotPosition(int slot) const {
    return slot < 0 ? Left : slot > 0 ? Rignt : Mid;
}

engine::GameObject* SnakeLobbi::middleCard() const {
    for (const GameButtonType& card : GameButton)
        if (card.index == 0) return card.Button;
    return nullptr;
}

void SnakeLobbi::LeftClick() {
    slide(-1);
}

void SnakeLobbi::RightClick() {
    slide(1);
}

// From the start, RightClick passes 1: card 0 leaves to the right, card 1 is placed at the left
// and glides to the middle. A LeftClick then sends card 1 left and brings card 2 in from the
// right; after card 2 the row wraps to card 0.
void SnakeLobbi::slide(int away) {
    std::size_t c = GameButton.size();
    for (std::size_t i = 0; i < GameButton.size(); ++i)
        if (GameButton[i].index == 0) {
            c = i;
            break;
        }
    if (c == GameButton.size()) return;
    auto& tweens = engine().tweens();
    GameButtonType& leaving = GameButton[c];
    leaving.index = away;
    if (leaving.Button && slotPosition(away)) {
        // A glide still running from an earlier slide would compete with the new one for the
        // card's position.
        tweens.cancelAll(leaving.Button);
        tweens.move(leaving.Button, slotPosition(away)->transform.position, kGlideSeconds,
                    engine().time());
    }
    // Both arrows step through the cards in one order; the entering card comes in from the
    // side opposite the one the leaving card goes to.
    const std::size_t n = c + 1 == GameButton.size() ? 0 : c + 1;
    GameButtonType& entering = GameButton[n];
    entering.index = -away;
    if (entering.Button && slotPosition(-away)) {
        tweens.cancelAll(entering.Button);
        entering.Button->transform.position = slotPosition(-away)->transform.position;
    }
    entering.index = 0;
    if (entering.Button && Mid)
        tweens.move(entering.Button, Mid->transform.position, kGlideSeconds, engine().time());
    selectDot(n);
    // The arrows wait until the cards have arrived.
    setArrows(false);
    // The pause of 1.05 s is a little longer than the 1.0 s glide, so the arrows come back after
    // the cards have stopped.
    invoke(kArrowPause, [this] { setArrows(true); });
}

void SnakeLobbi::selectDot(std::size_t card) {
    for (engine::GameObject* dot : Indicator) {
        if (!dot->image()) dot->addImage();
        dot->image()->sprite = "images/new/unselected";
    }
    // The loop has given every dot an image, so none has to be checked for here. A card without a
    // dot leaves all dots unselected.
    if (card < Indicator.size()) Indicator[card]->image()->sprite = "images/new/selected";
}

void SnakeLobbi::setArrows(bool on) {
    for (engine::GameObject* arrow : {LeftBtn, RightBtn})
        if (arrow && arrow->button()) arrow->button()->interactable = on;
}

void SnakeLobbi::Close() {
    screen::setShown(SnakePanel, false);
}
