/*
 * Turns room-server messages into what the players see on the match screen. Awake binds the scene
 * objects and hides the result and notice panels, Start shows the opening view, and from OnEnable
 * to OnDisable the GameDelegate events feed the handlers. Each match message is parsed, then
 * handle() picks one branch by its tag: seating, a missed turn, a goti win, the price check, a
 * draw, a stop or the result. Seating must come before the result, because showResult reads the
 * opponent's name that seatPlayers stored. Game rules are not decided here; goti moves and turn
 * clocks belong to the seats.
 */
#include "snakes/GameSce.h"

#include "core/GameConstant.h"
#include "core/GameConstantData.h"
#include "core/GameDelegate.h"
#include "core/PreferenceKeys.h"
#include "core/SecurePlayerPrefs.h"
#include "ludo/SeatLookup.h"
#include "match/MatchScreen.h"
#include "matchlink/MatchLink.h"
#include "matchlink/MatchMessage.h"
#include "matchlink/MatchTags.h"
#include "matchlink/roomlin.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"
#include "snakes/OpponentPlay.h"
#include "snakes/PlayerScri.h"
#include "snakes/SnakeBoard.h"
#include "snakes/WinnerSnakePanel.h"

namespace {

std::string pref(const char* key) {
    return SecurePlayerPrefs::GetString(key);
}
// The empty check comes first so that a message without a player id cannot match a stored id that
// is empty too.
bool isLocal(const std::string& id) {
    return !id.empty() && id == pref(PreferenceKeys::PLAYER_ID);
}
// An entry that is no object, a missing key and a value without a text form all give "", so
// callers need only test for empty.
std::string entryText(const nlohmann::json& e, const char* key) {
    return e.is_object() && e.contains(key) ? MatchMessage::textOf(e[key]).value_or("") : "";
}

}  // namespace

GameSce::GameSce() {
    needs({"Coin", "MessageText", "CreatePrivateTatble", "JoinGamePanel", "QuitGamePanel",
           "WinnerPanel", "ChatPanel", "EmojiPanel", "ClosePanel", "CurrentPlayer",
           "WinnerAnimation", "GotiWinAnimation", "CoinValidationPanel", "loadingPanel",
           "ErrorMsgPanel", "drawGame", "stoppedGame"});
    action("pressBackButton", [this] { pressBackButton(); });
    action("LobbyAction", [this] { LobbyAction(); });
    action("Booster", [this] { Booster(); });
    // These names are registered with handlers that do nothing.
    action("BosterBtn", [] {});
    action("ShowJoinTable", [] {});
    action("ChallehngeFrnd", [] {});
    action("JoinGameWithRoomID", [] {});
}

void GameSce::Awake() {
    userCoins = ref("userCoins");
    Coin = ref("Coin");
    MessageText = ref("MessageText");
    // The default is an empty list: without a scene entry for it, no opponent can be seated.
    OpponentArray = ludo::refList(*this, "OpponentArray", {});
    CreatePrivateTatble = ref("CreatePrivateTatble");
    JoinGamePanel = ref("JoinGamePanel");
    QuitGamePanel = ref("QuitGamePanel");
    WinnerPanel = ref("WinnerPanel");
    Container = ref("Container");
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

    // This label is more than display: SendFacebookRequest reads its text back and passes it on
    // with the request.
    screen::setText(Coin, match::tablePrice(GameConstant::GameType == GameConstant::Practice,
                                            GameConstant::entryFee));
    // loadingPanel is left out of this list because Start uses it for the opening view.
    for (engine::GameObject* o : {CoinValidationPanel, MessageText, drawGame, stoppedGame,
                                  CreatePrivateTatble, JoinGamePanel, QuitGamePanel, WinnerPanel,
                                  ErrorMsgPanel, WinnerAnimation, GotiWinAnimation})
        screen::setShown(o, false);
    // The opponent seat shows once a player sits in it.
    for (engine::GameObject* seat : OpponentArray) seat->setActive(false);
    engine().device().setRunInBackground(true);
    engine().device().setKeepAwake(true);
}

// The opening view waits for Start: the waiting overlay's own set-up clears its label.
void GameSce::Start() {
    screen::setText(userCoins, pref(PreferenceKeys::PLAYER_COIN));
    match::showOpeningView(loadingPanel, JoinGamePanel);
}

void GameSce::OnEnable() {
    subscribe();
}
void GameSce::OnDisable() {
    subscriptions_.clear();
}
void GameSce::OnDestroy() {
    subscriptions_.clear();
    // RequestToJoinGame and SendFacebookRequest hand alive_ to their helpers, so it ends together
    // with this screen.
    alive_.reset();
}

void GameSce::subscribe() {
    // A second call while subscribed adds nothing; otherwise one message would be handled twice.
    // OnDisable empties the set, so enabling the screen again subscribes afresh.
    if (!subscriptions_.empty()) return;
    subscriptions_.add(GameDelegate::onRecivedMassage.subscribe(this, &GameSce::onRecivedMassage));
    subscriptions_.add(GameDelegate::onSendTableCode.subscribe(this, &GameSce::onSendTableCode));
    subscriptions_.add(
        GameDelegate::onFacebookRequestTable.subscribe(this, &GameSce::SendFacebookRequest));
    subscriptions_.add(GameDelegate::onErrorMessage.subscribe(this, &GameSce::onErrorMessage));
    subscriptions_.add(GameDelegate::onMoveGoti.subscribe(this, &GameSce::onMoveGoti));
}

std::string GameSce::tableType() const {
    return pref(PreferenceKeys::PRIVATE_TABLE_TYPE);
}

void GameSce::showWaiting(const std::string& text) {
    match::showWaiting(loadingPanel, text);
}

std::string GameSce::UppercaseFirst(const std::string& s) {
    return ludo::uppercaseFirst(s);
}

// --- match messages ---

void GameSce::onRecivedMassage(const std::string&, const std::string& msg) {
    try {
        // The try covers handle() as well: an exception halfway through a branch keeps the steps
        // already done and skips the rest.
        if (auto m = MatchMessage::parse(msg)) handle(*m);
    } catch (...) {
        // A message that cannot be read is dropped.
    }
}

void GameSce::handle(const MatchMessage& m) {
    using namespace MatchTags;
    if (m.is(START_DEAL)) {
        for (engine::GameObject* o : {CreatePrivateTatble, JoinGamePanel, loadingPanel})
            screen::setShown(o, false);
    } else if (m.is(ROOM_INFO)) {
        seatPlayers(m);
    } else if (m.is(TURN_MISS)) {
        missedTurn(m);
    } else if (m.is(GOTI_WIN)) {
        // This message names its player under PLAYER, while the price check and the missed turn
        // use PLAYER_ID.
        if (!isLocal(m.textOr(PLAYER))) return;
        GameDelegate::StartClappingSound();
        playParticles(GotiWinAnimation);
        // The burst is hidden and its particles stopped 3 seconds later, when the message is long
        // gone, so the callback captures only this.
        invoke(3, [this] {
            screen::setShown(GotiWinAnimation, false);
            if (GotiWinAnimation && GotiWinAnimation->particles())
                GotiWinAnimation->particles()->stop();
        });
    } else if (m.is(ROOM_PRICE)) {
        if (!isLocal(m.textOr(PLAYER_ID))) return;
        const auto coin = MatchMessage::integerOf(pref(PreferenceKeys::PLAYER_COIN));
        const auto value = m.integer(VALUE);
        // Both numbers must be readable, and a balance equal to the price is enough: with a price
        // of 100, 100 coins show nothing and 99 coins bring up the panel.
        if (coin && value && *coin < *value) screen::setShown(CoinValidationPanel, true);
    } else if (m.is(DRAW_GAME)) {
        screen::setShown(drawGame, true);
    } else if (m.is(MATCH_STOPPED)) {
        // No result: the server is going down and has given every fee back.
        screen::setShown(stoppedGame, true);
    } else if (m.is(WINNER_PLAYERS)) {
        showResult(m);
    }
}

void GameSce::missedTurn(const MatchMessage& m) {
    const auto miss = m.integer(MatchTags::VALUE);
    // An unreadable count or a count of 0 changes no marks and shows no toast.
    if (!miss || *miss == 0) return;
    const std::string player = m.textOr(MatchTags::PLAYER_ID);
    if (isLocal(player)) {
        GameConstant::showToast(&gameObject(), m.textOr(MatchTags::ROOM_MESSAGE));
        // The toast above does not depend on the seat: without a seat controller only the marks
        // are skipped.
        if (auto* seat = CurrentPlayer ? CurrentPlayer->controller<BasePlay>() : nullptr)
            seat->MissTurn(player, *miss);
        return;
    }
    for (engine::GameObject* o : OpponentArray)
        if (auto* seat = o->controller<BasePlay>()) seat->MissTurn(player, *miss);
}

void GameSce::playParticles(engine::GameObject* effect) {
    match::playParticles(effect, engine().time());
}

// "RESULT" names the winner: the winner's id, or a list of places where the entry placed
// "1" is the winner. The celebration (clapping, the burst) is the winner's alone.
void GameSce::showResult(const MatchMessage& m) {
    std::string winner = m.textOr(MatchTags::RESULT);
    if (auto list = m.list(MatchTags::RESULT)) {
        // In the list form any plain text is dropped and the entries decide: places "2" and "1"
        // make the second entry's player the winner. With no entry at "1" the id stays empty, and
        // isLocal then answers false.
        winner.clear();
        for (const auto& entry : *list)
            if (entryText(entry, "POSITION") == "1") winner = entryText(entry, "PLAYER_ID");
    }
    const bool localWon = isLocal(winner);
    auto* panel = WinnerPanel ? WinnerPanel->controller<WinnerSnakePanel>() : nullptr;
    screen::setShown(WinnerPanel, true);
    if (panel) {
        screen::setShown(panel->WinText, localWon);
        if (localWon) {
            // The winner's name as the seat shows it.
            panel->updateName(UppercaseFirst(pref(PreferenceKeys::PLAYER_NAME)),
                              m.textOr(MatchTags::VALUE));
        } else {
            // When the local player has not won, the name comes from seatPlayers, since the result
            // is read only for an id. The coin label is blanked with a space.
            screen::setText(panel->WinnerName, opponent_name);
            screen::setText(panel->WinnerCoin, " ");
        }
    }
    if (localWon) {
        playParticles(WinnerAnimation);
        GameDelegate::StartClappingSound();
    }
}

// --- seats ---

void GameSce::seatPlayers(const MatchMessage& m) {
    const auto list = m.list(MatchTags::ROOM_DATA);
    if (!list) return;
    for (const auto& entry : *list) {
        // The try sits inside the loop so that one bad entry does not end the seating.
        try {
            const std::string id = entryText(entry, "PLAYER_ID");
            const std::string name = UppercaseFirst(entryText(entry, "DISPLAY_NAME"));
            if (isLocal(id)) {
                // The local seat is found by its tag, not through CurrentPlayer. It is filled
                // again on every room message, so name and id are refreshed.
                engine::GameObject* local = engine().findWithTag("current");
                auto* seat = local ? local->controller<BasePlay>() : nullptr;
                if (!seat) continue;
                seat->empty = false;
                screen::setText(seat->userName, name);
                seat->Player_ID = id;
                seat->updateData();
                continue;
            }
            // Room data can list a player who already sits here; skipping a known id keeps that
            // seat's state untouched.
            if (id.empty() || checkUserExist(id)) continue;
            engine::GameObject* seatObject = getEmptySeat();
            if (!seatObject) continue;
            seatObject->setActive(true);
            // Asked for as OpponentPlay because the PlayerImage() call below is not part of
            // BasePlay.
            auto* seat = seatObject->controller<OpponentPlay>();
            if (!seat) continue;
            // checkUserExist needs both this flag and Player_ID to recognise the seat when the
            // next room message comes.
            seat->empty = false;
            opponent_name = name;
            PlayerImage = entryText(entry, "PIC");
            screen::setText(seat->userName, name);
            // A missing key yields a null value, and anything that is not an integer counts as 0.
            seat->total_match =
                MatchMessage::integerOf(entry.value("TOTAL_MATCH", nlohmann::json())).value_or(0);
            seat->won_match =
                MatchMessage::integerOf(entry.value("WON_MATCH", nlohmann::json())).value_or(0);
            seat->PlayerImageUrl = PlayerImage;
            // Keeps the name as the server sent it, while the label and opponent_name have the
            // first letter in upper case.
            seat->DisPlayname = entryText(entry, "DISPLAY_NAME");
            // BasePlay::spotOf compares this id with the local player's to choose between the
            // "Index" and "Indexs" start spots.
            seat->Player_ID = id;
            seat->PlayerImage(seat->PlayerImageUrl);
            seat->updateData();
            seat->showGoti();
        } catch (...) {
            // An entry that cannot be read gets no seat; the others are still seated.
        }
    }
}

// Gives out the first seat without looking at its empty flag; nullptr comes back only when the
// list is empty.
engine::GameObject* GameSce::getEmptySeat() const {
    return OpponentArray.empty() ? nullptr : OpponentArray.front();
}

// The argument is compared with Player_ID, so callers pass an id, not a display name. Seats still
// marked empty are ignored.
bool GameSce::checkUserExist(const std::string& name) const {
    for (engine::GameObject* o : OpponentArray)
        if (auto* seat = o->controller<BasePlay>(); seat && !seat->empty && seat->Player_ID == name)
            return true;
    return false;
}

void GameSce::onMoveGoti(int) {
    // The cell number is not needed, as the layout call takes only the engine. BasePlay::move
    // makes the same call itself after a jump.
    SnakeBoard::layoutStacks(engine());
}

// --- private tables and friend challenges ---

void GameSce::onSendTableCode(const std::string& code) {
    // The join request goes out only when showTableCode returns true.
    if (match::showTableCode(CreatePrivateTatble, loadingPanel, code)) RequestToJoinGame(code);
}

void GameSce::RequestToJoinGame(const std::string& roomID) {
    match::requestToJoinGame(alive_, &gameObject(), roomID, &GameConstant::showToast);
}

void GameSce::SendFacebookRequest(const std::string& code) {
    match::sendFacebookRequest(alive_, loadingPanel, screen::textOf(Coin), code);
}

void GameSce::onErrorMessage(const std::string& msg) {
    // A player joining by code does not get the text on the waiting overlay; for other table types
    // it replaces the waiting text.
    if (tableType() != PreferenceValues::JOIN_TABLE) showWaiting(msg);
}

// --- status line, back key, leaving ---

void GameSce::FixedUpdate() {
    match::showConnectionStatus(MessageText);
}

void GameSce::Update() {
    if (engine().input().backPressed()) pressBackButton();
}

void GameSce::pressBackButton() {
    if (match::backKeyLeaves({ChatPanel, ClosePanel, EmojiPanel, loadingPanel, WinnerPanel,
                              QuitGamePanel, drawGame, stoppedGame}))
        LobbyAction();
}

void GameSce::LobbyAction() {
    try {
        // The link is closed before the scene changes, and the scene load stands outside the try,
        // so a missing link or a failing disconnect still leads to the lobby.
        if (MatchLink* link = snakes::matchLink(engine())) link->Disconnect();
    } catch (...) {
        // Leaving never waits on the link.
    }
    engine().loadScene("LobiScene");
}

void GameSce::Booster() {
    // This request goes through the roomlin controller on the canvas, unlike sendNumber, which
    // uses matchLink. Without a canvas or controller nothing is sent.
    if (engine::GameObject* canvas = engine().findAny("Canvas"))
        if (auto* link = canvas->controller<roomlin>()) link->BoosterRequest();
}

void GameSce::sendNumber(int index) {
    // The index is passed on unchecked, and without a link the tap is dropped silently.
    if (MatchLink* link = snakes::matchLink(engine())) link->sendTapDone(index);
}
