/*
 * Joins a friends' table by its typed code. JoinGameAction trims the code, registers this panel
 * with the room client and sends the join; the answer comes back later through onJoinRoomDone,
 * which either schedules hidepanel or shows a toast with the reason. The joining_ flag ties an
 * answer to a request made here, and listeningTo_ remembers which client must be told when the
 * panel goes away.
 */
#include "lobby/ChallengeFrnd.h"

#include "core/GameConstantData.h"
#include "lobby/PrivateTable.h"
#include "matchlink/MatchStatusText.h"
#include "platform/GameObject.h"
#include "platform/RoomClient.h"
#include "platform/ScreenHelpers.h"

namespace {

// Room server result codes of a join by id (docs/room-protocol.md).
constexpr int kSuccess = 0;
constexpr int kNotFound = 2;
constexpr int kFull = 6;
constexpr int kTooMany = 10;

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::string ChallengeFrnd::trimmedCode(const std::string& typed) {
    // The kept part runs from `from` up to but not including `to`. For " AB12\n" (6 characters)
    // they end at 1 and 5, so substr(1, 4) gives "AB12"; for blanks alone they meet and the result
    // is empty.
    std::size_t from = 0, to = typed.size();
    while (from < to && blank(typed[from])) ++from;
    while (to > from && blank(typed[to - 1])) --to;
    return typed.substr(from, to - from);
}

std::string ChallengeFrnd::joinFailure(int code) {
    switch (code) {
        case kNotFound:
            return "No table has this code. Please check it with your friend.";
        case kFull:
            return "This table is full or its match has started.";
        case kTooMany:
            return "Too many wrong codes. Please wait a minute and try again.";
        default:
            return "Could not join the table. Please try again.";
    }
}

ChallengeFrnd::ChallengeFrnd() {
    action("JoinGameAction", [this] { JoinGameAction(); });
    action("ClosePopupAction", [this] { ClosePopupAction(); });
    action("hidepanel", [this] { hidepanel(); });
    needs({"EnterCodeTextField", "ShowCodeText", "CloseBtn", "JoinBtn", "QuitGamePanel",
           "loadingPanel"});
}

ChallengeFrnd::~ChallengeFrnd() {
    // After OnDestroy has run, listeningTo_ is already null and this second call does nothing.
    stopListening();
}

void ChallengeFrnd::Awake() {
    EnterCodeTextField = ref("EnterCodeTextField");
    ShowCodeText = ref("ShowCodeText");
    CloseBtn = ref("CloseBtn");
    JoinBtn = ref("JoinBtn");
    QuitGamePanel = ref("QuitGamePanel");
    loadingPanel = ref("loadingPanel");
    if (JoinBtn && JoinBtn->button()) JoinBtn->button()->addListener([this] { JoinGameAction(); });
    if (CloseBtn && CloseBtn->button())
        CloseBtn->button()->addListener([this] { ClosePopupAction(); });
    screen::setShown(loadingPanel, false);
}

void ChallengeFrnd::OnDestroy() {
    stopListening();
}

void ChallengeFrnd::stopListening() {
    // The client may have been replaced since; only the one we joined through knows us.
    if (listeningTo_ && listeningTo_ == engine::RoomClient::getInstance())
        listeningTo_->removeListener(this);
    listeningTo_ = nullptr;
}

void ChallengeFrnd::JoinGameAction() {
    const std::string code = trimmedCode(screen::textOf(EnterCodeTextField));
    if (code.empty()) {
        toast("Please enter table code.");
        return;
    }
    engine::RoomClient* client = engine::RoomClient::getInstance();
    if (!client) return;
    // Repeated presses with the same client register the panel only once; a new client first
    // replaces the old registration.
    if (listeningTo_ != client) {
        stopListening();
        client->addListener(this);
        listeningTo_ = client;
    }
    // Set before the call, because onJoinRoomDone drops an answer that arrives while the flag is
    // false.
    joining_ = true;
    client->joinRoom(code);
}

void ChallengeFrnd::onJoinRoomDone(int code, const engine::RoomData&) {
    // Answers to joins this panel did not start are ignored, and clearing the flag lets each
    // request take one answer.
    if (!joining_) return;
    joining_ = false;
    if (code == kSuccess) {
        invoke(1.0, [this] { hidepanel(); });
        return;
    }
    toast(joinFailure(code));
}

void ChallengeFrnd::toast(const std::string& text) {
    GameConstantData::showToast(&gameObject(), text);
}

void ChallengeFrnd::ClosePopupAction() {
    askToDropTheGame(QuitGamePanel);
}

void ChallengeFrnd::hidepanel() {
    gameObject().setActive(false);
    // LobiScript::Awake empties this text again on the next lobby visit.
    MatchStatusText::Message = "Waiting for opponent";
    screen::setShown(loadingPanel, true);
}
