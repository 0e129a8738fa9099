/*
 * Wires up the emoji buttons and sends the chosen name to the room. A tap arrives either through a
 * button's listener, which uses the object's name, or through a numbered action, which builds the
 * name; both end in send, which also closes the picker.
 */
#include "match/EmojiScript.h"

#include "core/SecurePlayerPrefs.h"
#include "matchlink/MatchLink.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

EmojiScript::EmojiScript() {
    needs({"ClosePanel"});
    action("ShowEmojiPanel", [this] { ShowEmojiPanel(); });
    for (int n = 1; n <= kEmojiCount; ++n)
        action("Emoji" + std::to_string(n) + "Action", [this, n] { EmojiAction(n); });
}

void EmojiScript::Awake() {
    ClosePanel = ref("ClosePanel");
    emoji_Array = engine().findAllWithTag("Emoji");
    for (engine::GameObject* btn : emoji_Array) {
        engine::Button& button = btn->button() ? *btn->button() : btn->addButton();
        button.addListener([this, btn] { EmojiOnClick(btn); });
        engine::Image& picture = btn->image() ? *btn->image() : btn->addImage();
        // The object's name doubles as the sprite's: "E_3" shows "Emoji/E_3" and is also what a
        // tap sends.
        picture.sprite = "Emoji/" + btn->name();
    }
}

void EmojiScript::ShowEmojiPanel() {
    count = 0;
}

void EmojiScript::EmojiOnClick(engine::GameObject* btn) {
    if (btn) send(btn->name());
}

void EmojiScript::EmojiAction(int n) {
    count = n;
    send(emojiName(n));
}

void EmojiScript::send(const std::string& name) {
    engine::GameObject* canvas = engine().findAny("Canvas");
    // Without a canvas or link nothing is sent, but the picker still closes.
    if (MatchLink* link = canvas ? canvas->controller<MatchLink>() : nullptr)
        link->SendEmoji(SecurePlayerPrefs::GetString("PLAYER_NAME"), name);
    screen::setShown(ClosePanel, false);
    gameObject().setActive(false);
}

std::string EmojiScript::emojiName(int n) {
    return "E_" + std::to_string(n);
}

bool EmojiScript::knownEmoji(const std::string& name) {
    // Whole names are compared, so "E_13" and "E_01" are both refused.
    for (int n = 1; n <= kEmojiCount; ++n)
        if (name == emojiName(n)) return true;
    return false;
}
