/*
 * Runs the match screen: it turns the room server's messages into seated players, panels, effects
 * and the final result. Awake binds the scene objects and hides what must not show yet, Start
 * opens the first view, and the event subscriptions last from enable to disable. Each incoming
 * message is parsed and passed to handle, which picks one branch by its tag. Seating depends on
 * myIndex, the local colour, so the local entry is processed before the opponents. Whenever a goti
 * moves, the whole stack layout is done again.
 */
#include "ludo/GameScene.h"

#include "core/GameConstantData.h"
#include "core/GameDelegate.h"
#include "core/PreferenceKeys.h"
#include "core/SecurePlayerPrefs.h"
#include "ludo/BasePlayer.h"
#include "ludo/Board.h"
#include "ludo/SeatLookup.h"
#include "ludo/winnerPanelScript.h"
#include "match/LooserCell.h"
#include "match/MatchScreen.h"
#include "matchlink/MatchMessage.h"
#include "matchlink/MatchTags.h"
#include "matchlink/roomlink.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace {

std::string pref(const char* key) {
    return SecurePlayerPrefs::GetString(key);
}
bool isLocal(const std::string& id) {
    return id == pref(PreferenceKeys::PLAYER_ID);
}

}  // namespace

GameScene::GameScene() {
    needs({"Coin", "MessageText", "CreatePrivateTatble", "JoinGamePanel", "QuitGamePanel",
           "WinnerPanel", "Container", "ChatPanel", "EmojiPanel", "ClosePanel", "CurrentPlayer",
           "WinnerAnimation", "GotiWinAnimation", "CoinValidationPanel", "loadingPanel",
           "ErrorMsgPanel", "drawGame", "stoppedGame"});
    action("pressBackButton", [this] { pressBackButton(); });
    action("LobbyAction", [this] { LobbyAction(); });
    action("StopGotiAnimation", [this] { StopGotiAnimation(); });
    action("HideWinnerAnimation", [this] { HideWinnerAnimation(); });
    action("backToLobby", [this] { backToLobby(); });
    action("ShowJoinTable", [] {});
    action("ChallehngeFrnd", [] {});
    action("JoinGameWithRoomID", [] {});
}

void GameScene::Awake() {
    Coin = ref("Coin");
    MessageText = ref("MessageText");
    // The empty default list means that opponents' seats come from the scene data alone; their
    // order matters to getEmptySeat.
    OpponentArray = ludo::refList(*this, "OpponentArray", {});
    CreatePrivateTatble = ref("CreatePrivateTatble");
    JoinGamePanel = ref("JoinGamePanel");
    QuitGamePanel = ref("QuitGamePanel");
    WinnerPanel = ref("WinnerPanel");
    Container = ref("Container");
    // Names the object that showResult instantiates for each loser; while it is empty no loser
    // rows are made.
    if (field("cell").is_string()) cell = field("cell").get<std::string>();
    ChatPanel = ref("ChatPanel");
    EmojiPanel = ref("EmojiPanel");
    ClosePanel = ref("ClosePanel");
    CurrentPlayer = ref("CurrentPlayer");
    WinnerAnimation = ref("WinnerAnimation");
    GotiWinAnimation = ref("GotiWinAnimation");
    CoinValidationPanel = ref("CoinValidationPanel");
    loadingPanel = ref("loadingPanel");
    ErrorMsgPanel = ref("ErrorMsgPanel");
    drawGame = ref("drawGame");
    stoppedGame = ref("stoppedGame");

    // SendFacebookRequest later reads the price back from this label, so its text is more than
    // decoration.
    screen::setText(Coin,
                    match::tablePrice(GameConstantData::GameType == GameConstantData::Practice,
                                      GameConstantData::entryFee));
    screen::setShown(CoinValidationPanel, false);
    engine().device().setRunInBackground(true);
    engine().device().setKeepAwake(true);
    screen::setShown(WinnerAnimation, false);
    screen::setShown(MessageText, false);
    // Opponents' seats stay inactive until seatPlayers gives them a player.
    for (engine::GameObject* seat : OpponentArray) seat->setActive(false);
    for (engine::GameObject* o : {drawGame, stoppedGame, CreatePrivateTatble, JoinGamePanel,
                                  QuitGamePanel, WinnerPanel, ErrorMsgPanel})
        screen::setShown(o, false);
}

// The opening view waits for Start: the waiting overlay's own set-up clears its label.
void GameScene::Start() {
    match::showOpeningView(loadingPanel, JoinGamePanel);
}

void GameScene::OnEnable() {
    subscribe();
}
void GameScene::OnDisable() {
    subscriptions_.clear();
}
void GameScene::OnDestroy() {
    subscriptions_.clear();
    // The requests started by RequestToJoinGame and SendFacebookRequest are given alive_, which
    // must not outlast the scene.
    alive_.reset();
}

void GameScene::subscribe() {
    // Keeps a repeated enable from handling each event twice.
    if (!subscriptions_.empty()) return;
    subscriptions_.add(
        GameDelegate::onRecivedMassage.subscribe(this, &GameScene::onRecivedMassage));
    subscriptions_.add(GameDelegate::onSendTableCode.subscribe(this, &GameScene::onSendTableCode));
    subscriptions_.add(
        GameDelegate::onFacebookRequestTable.subscribe(this, &GameScene::SendFacebookRequest));
    subscriptions_.add(GameDelegate::onErrorMessage.subscribe(this, &GameScene::onErrorMessage));
    subscriptions_.add(GameDelegate::onMoveGoti.subscribe(this, &GameScene::onMoveGoti));
}

std::string GameScene::tableType() const {
    return pref(PreferenceKeys::PRIVATE_TABLE_TYPE);
}

void GameScene::showWaiting(const std::string& text) {
    match::showWaiting(loadingPanel, text);
}

std::string GameScene::UppercaseFirst(const std::string& s) {
    return ludo::uppercaseFirst(s);
}

// --- match messages ---

void GameScene::onRecivedMassage(const std::string&, const std::string& msg) {
    try {
        if (auto m = MatchMessage::parse(msg)) handle(*m);
    } catch (...) {
        // A bad message stops its own handling only.
    }
}

void GameScene::handle(const MatchMessage& m) {
    using namespace MatchTags;
    if (m.is(ROOM_INFO)) {
        seatPlayers(m);
    } else if (m.is(START_DEAL)) {
        // The deal also clears the winner panel and animation, so nothing of a finished round
        // covers the new one.
        for (engine::GameObject* o :
             {CreatePrivateTatble, JoinGamePanel, loadingPanel, WinnerPanel, WinnerAnimation})
            screen::setShown(o, false);
        if (WinnerAnimation && WinnerAnimation->particles()) WinnerAnimation->particles()->stop();
    } else if (m.is(ROOM_PRICE)) {
        // Other players' prices say nothing about this wallet, so they are skipped.
        if (!isLocal(m.textOr(PLAYER_ID))) return;
        const auto coin = MatchMessage::integerOf(pref(PreferenceKeys::PLAYER_COIN));
        const auto value = m.integer(VALUE);
        // Both numbers must be readable. A balance equal to the price is enough: 50 coins against
        // a price of 50 shows no dialog, 49 does.
        if (coin && value && *coin < *value) screen::setShown(CoinValidationPanel, true);
    } else if (m.is(TURN_MISS)) {
        missedTurn(m);
    } else if (m.is(GOTI_WIN)) {
        // The local player's own goti gets no applause or effect from this branch.
        if (isLocal(m.textOr(PLAYER_ID))) return;
        GameDelegate::StartClappingSound();
        playParticles(GotiWinAnimation);
        // This does not cut the effect short: the call only schedules the hiding for three seconds
        // later.
        StopGotiAnimation();
    } else if (m.is(RESET_GOTI)) {
        // After every seat has applied the reset, not only those subscribed before this one.
        invoke(0, [this] { onMoveGoti(-1); });
    } else if (m.is(DRAW_GAME)) {
        screen::setShown(drawGame, true);
    } else if (m.is(MATCH_STOPPED)) {
        // No result: the server is going down and has given every fee back.
        screen::setShown(stoppedGame, true);
    } else if (m.is(WINNER_PLAYER)) {
        showResult(m);
    }
}

// A count of 0 or one that cannot be read changes nothing. The local player also gets the server's
// text as a toast; opponents only get their marks updated.
void GameScene::missedTurn(const MatchMessage& m) {
    const auto miss = m.integer(MatchTags::VALUE);
    if (!miss || *miss == 0) return;
    const std::string player = m.textOr(MatchTags::PLAYER_ID);
    if (isLocal(player)) {
        GameConstantData::showToast(&gameObject(), m.textOr(MatchTags::ROOM_MESSAGE));
        if (CurrentPlayer)
            if (auto* seat = CurrentPlayer->controller<BasePlayer>()) seat->MissTurn(player, *miss);
        return;
    }
    // The scene does not look up which seat is meant; each opponent's seat receives the player id
    // together with the count.
    for (engine::GameObject* o : OpponentArray)
        if (auto* seat = o->controller<BasePlayer>()) seat->MissTurn(player, *miss);
}

void GameScene::playParticles(engine::GameObject* effect) {
    match::playParticles(effect, engine().time());
}

// The celebration goes to the winner: the local player's entry placed "1", wherever the
// server lists it.
void GameScene::showResult(const MatchMessage& m) {
    const std::string prize = m.textOr(MatchTags::VALUE);
    const auto result = m.list(MatchTags::RESULT);
    if (!result) return;
    // Collected over the whole list, so that applause and animation start once, after the entries
    // have been handled.
    bool localWon = false;
    for (const auto& entry : *result) {
        auto text = [&entry](const char* key) {
            return entry.is_object() && entry.contains(key)
                       ? MatchMessage::textOf(entry[key]).value_or("")
                       : std::string();
        };
        // Names as the seats write them.
        const std::string id = text("PLAYER_ID"), name = UppercaseFirst(text("DISPLAY_NAME"));
        // Inside the loop, so an empty result list does not open the panel.
        screen::setShown(WinnerPanel, true);
        // The position is compared as text. An entry without a position is therefore treated as a
        // loser and gets a row.
        if (text("POSITION") == "1") {
            localWon = localWon || isLocal(id);
            engine::GameObject* panel = WinnerPanel ? WinnerPanel->child("panel") : nullptr;
            engine::GameObject* winText = panel ? panel->child("WinText") : nullptr;
            // The text needs both conditions: the local player placed first and the match is one
            // to one. Otherwise it is hidden again, in case it was showing.
            screen::setShown(
                winText, isLocal(id) && GameConstantData::GameType == GameConstantData::OneToOne);
            if (auto* winner = WinnerPanel ? WinnerPanel->controller<winnerPanelScript>() : nullptr)
                winner->updateName(name, prize);
        } else if (Container && !cell.empty()) {
            // Rows are added in the order of the server's list, not sorted by position.
            engine::GameObject* row = engine().instantiate(cell, Container);
            if (!row) continue;
            row->transform.scale = {1, 1};
            if (auto* loser = row->controller<LooserCell>())
                loser->updateLoserCell(name, text("POSITION"));
        }
    }
    if (localWon) {
        GameDelegate::StartClappingSound();
        playParticles(WinnerAnimation);
    }
}

// --- stacking layout ---

void GameScene::onMoveGoti(int) {
    // The cell number is not needed: a move changes the stack on the cell left behind as well as
    // the one reached, so all gotis are arranged again.
    Board::layoutStacks(engine());
}

// --- seats ---

void GameScene::seatPlayers(const MatchMessage& m) {
    const auto list = m.list(MatchTags::ROOM_DATA);
    if (!list) return;
    auto text = [](const nlohmann::json& e, const char* key) {
        return e.is_object() && e.contains(key) ? MatchMessage::textOf(e[key]).value_or("") : "";
    };
    // A separate first pass, because getEmptySeat measures from myIndex, which TakeSeat sets. In a
    // single pass, opponents listed before the local player would be placed by an outdated colour.
    for (const auto& entry : *list)
        if (isLocal(text(entry, "PLAYER_ID"))) TakeSeat(entry);
    for (const auto& entry : *list) {
        try {
            if (isLocal(text(entry, "PLAYER_ID"))) continue;
            // A missing "COLOR" throws and ends this entry in the catch below; one that is present
            // but unreadable skips it here.
            const auto color = MatchMessage::integerOf(entry.at("COLOR"));
            if (!color) continue;
            engine::GameObject* seatObject = getEmptySeat(*color);
            if (!seatObject) continue;
            seatObject->setActive(true);
            auto* seat = seatObject->controller<BasePlayer>();
            if (!seat) continue;
            seat->empty = false;
            screen::setText(seat->userName, UppercaseFirst(text(entry, "DISPLAY_NAME")));
            // A missing count becomes a null value and then 0, so incomplete statistics do not
            // cost the player the seat.
            seat->total_match =
                MatchMessage::integerOf(entry.value("TOTAL_MATCH", nlohmann::json())).value_or(0);
            seat->won_match =
                MatchMessage::integerOf(entry.value("WON_MATCH", nlohmann::json())).value_or(0);
            seat->PlayerImageUrl = text(entry, "PIC");
            // The name is stored as the server sent it; only the label gets the capital first
            // letter.
            seat->DisPlayname = text(entry, "DISPLAY_NAME");
            seat->Player_ID = text(entry, "PLAYER_ID");
            seat->updateData();
            seat->showGoti();
            // Each opponent overwrites the one before, so with several opponents the last one
            // seated is remembered.
            SecurePlayerPrefs::SetString(PreferenceKeys::OPPONENT_NAME, seat->DisPlayname);
            SecurePlayerPrefs::SetString(PreferenceKeys::OPPONENT_IMAGE, seat->PlayerImageUrl);
        } catch (...) {
            // An entry that cannot be read gets no seat; the others are still seated.
        }
    }
}

// Fills the seat tagged "current" from the local player's entry. Errors are caught here, so the
// opponents are still seated afterwards.
void GameScene::TakeSeat(const nlohmann::json& data) {
    try {
        const auto color = MatchMessage::integerOf(data.at("COLOR"));
        if (!color) return;
        // Set before the seat is looked up, so opponents are placed correctly even when no local
        // seat is found.
        myIndex = *color;
        engine::GameObject* local = engine().findWithTag("current");
        auto* seat = local ? local->controller<BasePlayer>() : nullptr;
        if (!seat) return;
        seat->empty = false;
        screen::setText(
            seat->userName,
            UppercaseFirst(
                MatchMessage::textOf(data.value("DISPLAY_NAME", nlohmann::json())).value_or("")));
        seat->Player_ID = MatchMessage::textOf(data.at("PLAYER_ID")).value_or("");
        seat->updateData();
    } catch (...) {
        // The rest of the message is still handled.
    }
}

// Turns the colour distance from the local player into an index in OpponentArray, wrapping round
// the four colours. For local colour 3, colour 4 (d = 1) gets index 2, colour 1 (d = -2) index 0
// and colour 2 (d = -1) index 1. Only the colour decides, not the seat's `empty` mark, so a
// repeated room message puts a player in the same seat again.
engine::GameObject* GameScene::getEmptySeat(int color) const {
    const int d = color - myIndex;
    int position = -1;
    if (d == 1 || d == -3)
        position = 2;
    else if (d == 2 || d == -2)
        position = 0;
    else if (d == 3 || d == -1)
        position = 1;
    // The local colour itself (d = 0) has no opponent's seat, and a scene with fewer seats gives
    // nullptr for the higher indexes.
    if (position < 0 || position >= static_cast<int>(OpponentArray.size())) return nullptr;
    return OpponentArray[position];
}

// Compares with the label as shown, so the name must already have its capital first letter to
// match.
bool GameScene::checkUserExist(const std::string& name) const {
    for (engine::GameObject* o : OpponentArray) {
        auto* seat = o->controller<BasePlayer>();
        if (seat && screen::textOf(seat->userName) == name) return true;
    }
    return false;
}

// --- private tables and friend challenges ---

void GameScene::onSendTableCode(const std::string& code) {
    // The join request is sent only when showTableCode returns true.
    if (match::showTableCode(CreatePrivateTatble, loadingPanel, code)) RequestToJoinGame(code);
}

void GameScene::RequestToJoinGame(const std::string& roomID) {
    match::requestToJoinGame(alive_, &gameObject(), roomID, &GameConstantData::showToast);
}

void GameScene::SendFacebookRequest(const std::string& RoomId) {
    match::sendFacebookRequest(alive_, loadingPanel, screen::textOf(Coin), RoomId);
}

void GameScene::onErrorMessage(const std::string& msg) {
    // While joining a table by code the waiting view is left as it is.
    if (tableType() != PreferenceValues::JOIN_TABLE) showWaiting(msg);
}

// --- status line, back key, leaving ---

void GameScene::FixedUpdate() {
    match::showConnectionStatus(MessageText);
}

void GameScene::Update() {
    if (engine().input().backPressed()) pressBackButton();
}

void GameScene::pressBackButton() {
    // The helper judges by these panels whether the key may leave; when it returns false the match
    // goes on.
    if (match::backKeyLeaves({ChatPanel, ClosePanel, EmojiPanel, loadingPanel, WinnerPanel,
                              QuitGamePanel, drawGame, stoppedGame}))
        LobbyAction();
}

void GameScene::StopGotiAnimation() {
    // Hiding and stopping happen together after three seconds, which gives the effect time to
    // play.
    invoke(3, [this] {
        screen::setShown(GotiWinAnimation, false);
        if (GotiWinAnimation && GotiWinAnimation->particles())
            GotiWinAnimation->particles()->stop();
    });
}

void GameScene::HideWinnerAnimation() {
    invoke(4, [this] { screen::setShown(WinnerAnimation, false); });
}

void GameScene::backToLobby() {
    // Unlike LobbyAction this waits four seconds and does not touch the match link.
    invoke(4, [this] { engine().loadScene("LobiScene"); });
}

void GameScene::LobbyAction() {
    // The link is closed before the scene changes; without a link the lobby is loaded all the
    // same.
    if (roomlink* link = ludo::ludoLink(engine())) link->Disconnect();
    engine().loadScene("LobiScene");
}
