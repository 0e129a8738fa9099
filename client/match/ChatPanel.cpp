/*
 * Takes one typed line from the engine's text entry to the room. ShowPanel or MsgAction opens the
 * keyboard, Update copies its text into the input field every frame, and either the keyboard's
 * "done" or the send button ends in SendMessage. That reads the line back from the field, sends it
 * over the match link and hides the panel shortly after; OnDisable then lets go of the keyboard.
 */
#include "match/ChatPanel.h"

#include <nlohmann/json.hpp>

#include "core/SecurePlayerPrefs.h"
#include "matchlink/MatchLink.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

namespace {

// The match link of the screen, on "Canvas" with its receiver (both games).
MatchLink* matchLink(engine::Engine& engine) {
    // Without a canvas this gives null, and SendMessage then skips the sending but still hides the
    // panel.
    engine::GameObject* canvas = engine.findAny("Canvas");
    return canvas ? canvas->controller<MatchLink>() : nullptr;
}

}  // namespace

ChatPanel::ChatPanel() {
    needs({"SendBtn", "Entermsg", "ClosePanel"});
    action("ShowPanel", [this] { ShowPanel(); });
    action("SendMessage", [this] { SendMessage(); });
    action("MsgAction", [this] { MsgAction(); });
    action("DownPanel", [this] { DownPanel(); });
    action("DownPanelUp", [this] { DownPanelUp(); });
}

void ChatPanel::Awake() {
    SendBtn = ref("SendBtn");
    MyBtn = ref("MyBtn");
    Entermsg = ref("Entermsg");
    ClosePanel = ref("ClosePanel");
    // The object's own position is the fallback; the scene's field replaces it only when it is
    // exactly two numbers.
    CurrentPos = gameObject().transform.position;
    const nlohmann::json& pos = field("CurrentPos");
    if (pos.is_array() && pos.size() == 2 && pos[0].is_number() && pos[1].is_number())
        CurrentPos = {pos[0].get<float>(), pos[1].get<float>()};
    if (SendBtn) {
        engine::Button& button = SendBtn->button() ? *SendBtn->button() : SendBtn->addButton();
        button.addListener([this] { SendMessage(); });
    }
}

void ChatPanel::ShowPanel() {
    keyboard = &engine().textEntry();
    keyboard->open("", engine::TextKind::Default);
    // Cleared on opening, so a "done" status counts only after Update has seen this keyboard
    // visible.
    openKeyBoard = false;
    MsgKeyboard = true;
}

void ChatPanel::MsgAction() {
    // The phone's plain-letters keyboard; this engine's default kind takes any text.
    keyboard = &engine().textEntry();
    keyboard->open("", engine::TextKind::Default);
    openKeyBoard = false;
    MsgKeyboard = true;
    if (MyBtn && MyBtn->button()) MyBtn->button()->interactable = false;
}

void ChatPanel::Update() {
    if (!keyboard) return;
    if (keyboard->visible()) openKeyBoard = true;
    // A cancelled entry is not copied, so the field keeps the text it had before.
    if (MsgKeyboard && keyboard->status() != engine::TextEntry::Status::Canceled)
        screen::setText(Entermsg, keyboard->text());
    // Clearing the flag after sending makes one "done" send one line, even if the status stays the
    // same in later frames.
    if (keyboard->status() == engine::TextEntry::Status::Done && openKeyBoard) {
        SendMessage();
        openKeyBoard = false;
    }
}

bool ChatPanel::ValidateMsg() const {
    return !screen::textOf(Entermsg).empty();
}

void ChatPanel::SendMessage() {
    // An empty line sends nothing and leaves the panel open.
    if (!ValidateMsg()) return;
    if (MatchLink* link = matchLink(engine()))
        link->SendUserChat(SecurePlayerPrefs::GetString("PLAYER_NAME"), screen::textOf(Entermsg));
    invoke(kHideSeconds, [this] { HideChat(); });
}

void ChatPanel::HideChat() {
    screen::setShown(ClosePanel, false);
    gameObject().setActive(false);
}

void ChatPanel::OnDisable() {
    // The keyboard belongs to the line only while the panel is up; a line sent from the
    // button must not be sent again by a later "done".
    if (keyboard && keyboard->visible() && (!keyboard->target() || keyboard->target() == Entermsg))
        keyboard->cancel();
    // With no keyboard Update returns at once, until ShowPanel or MsgAction sets it again.
    keyboard = nullptr;
    openKeyBoard = false;
    MsgKeyboard = false;
}

void ChatPanel::DownPanel() {
    engine().tweens().move(&gameObject(), CurrentPos, kMoveSeconds, engine().time());
}

void ChatPanel::DownPanelUp() {
    // The target is measured from where the panel is now, not from CurrentPos: from y 300 it moves
    // to 292, and a second call goes on from there.
    engine::Vec2 to = gameObject().transform.position;
    to.y -= 8;  // y grows downwards on the canvas
    engine().tweens().move(&gameObject(), to, kMoveSeconds, engine().time());
}
