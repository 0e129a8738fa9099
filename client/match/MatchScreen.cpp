/*
 * Drives the panels of a match screen from stored preferences and the objects the caller passes
 * in; it keeps no state of its own. The stored table type picks the opening view, and is read
 * again when the room's code arrives to decide whether the code is shown or the caller has to
 * offer the room to a friend. The two friend requests return at once and report later through a
 * callback wrapped by the caller's Liveness. The back key works through the panels from the
 * topmost inwards and tells the caller when to leave.
 */
#include "match/MatchScreen.h"

#include "api/APIManager.h"
#include "api/ApiReply.h"
#include "api/ApiRequests.h"
#include "core/GameConstantData.h"
#include "core/PreferenceKeys.h"
#include "core/SecurePlayerPrefs.h"
#include "matchlink/MatchStatusText.h"
#include "platform/GameObject.h"
#include "platform/Liveness.h"
#include "platform/ScreenHelpers.h"

namespace match {
namespace {

// Nothing is cached: each call reads the stored value again, so a choice changed since the opening
// view counts from the next call.
std::string pref(const char* key) {
    return SecurePlayerPrefs::GetString(key);
}

}  // namespace

// Practice wins over the fee: (true, 50) gives "Free", (false, 50) gives "50", and (false, 0) or a
// negative fee gives an empty text.
std::string tablePrice(bool practice, int entryFee) {
    if (practice) return "Free";
    return entryFee > 0 ? std::to_string(entryFee) : "";
}

void showWaiting(engine::GameObject* loadingPanel, const std::string& text) {
    if (!loadingPanel) return;
    loadingPanel->setActive(true);  // its own set-up runs now and clears the label first
    screen::setText(loadingPanel->findDescendant("msgText"), text);
}

// The order of the tests matters. Creating and joining are checked before the separate Facebook
// preference, so a Facebook value still stored from elsewhere cannot change the view of those two
// table types.
void showOpeningView(engine::GameObject* loadingPanel, engine::GameObject* joinPanel) {
    const std::string type = pref(PreferenceKeys::PRIVATE_TABLE_TYPE);
    if (type == PreferenceValues::CREATE_TABLE) {
        showWaiting(loadingPanel, "creating room please wait... ");
    } else if (type == PreferenceValues::JOIN_TABLE) {
        // Joining waits for the player to act, not for the server, so the overlay makes way for
        // the join panel.
        screen::setShown(loadingPanel, false);
        screen::setShown(joinPanel, true);
    } else if (pref(PreferenceKeys::FACEBOOK_FRIEND) == PreferenceValues::FACEBOOK_FRIEND ||
               type == PreferenceValues::CHALLENGE_FRIEND ||
               type == PreferenceValues::FB_FRIEND_ONLINE) {
        showWaiting(loadingPanel, "Waiting for your friend to join table...");
    } else {
        showWaiting(loadingPanel, "Searching opponent please wait...");
    }
}

bool showTableCode(engine::GameObject* codePanel, engine::GameObject* loadingPanel,
                   const std::string& code) {
    const std::string type = pref(PreferenceKeys::PRIVATE_TABLE_TYPE);
    if (type == PreferenceValues::CREATE_TABLE) {
        screen::setShown(codePanel, true);
        if (codePanel) screen::setText(codePanel->findDescendant("TableCode"), code);
        screen::setShown(loadingPanel, false);
        return false;
    }
    // Reached for every type but CREATE_TABLE, with no panel touched. Only a challenge gives true;
    // a player who joined by code gets false.
    return type == PreferenceValues::CHALLENGE_FRIEND;
}

void requestToJoinGame(engine::Liveness& alive, engine::GameObject* anchor,
                       const std::string& roomID,
                       void (*toast)(engine::GameObject*, const std::string&)) {
    APIManager* api = APIManager::getInstance();
    if (!api) return;
    // The callback runs after this function has returned and holds `anchor` as a bare pointer, so
    // keep it wrapped in alive.reply.
    api->startRequest(ApiRequests::chalengeToFb(roomID, pref(PreferenceKeys::FB_FRND_ID),
                                                pref(PreferenceKeys::PLAYER_ID)),
                      alive.reply([anchor, toast](bool ok, const std::string& body) {
                          // Only a reply that parses and refuses reaches the toast. A failed
                          // request, an unreadable body and an accepted challenge all stay silent.
                          if (!ok) return;
                          auto reply = ApiReply::parse(body);
                          if (reply && !reply->ok()) toast(anchor, reply->message);
                      }));
}

void sendFacebookRequest(engine::Liveness& alive, engine::GameObject* loadingPanel,
                         const std::string& coin, const std::string& roomId) {
    APIManager* api = APIManager::getInstance();
    if (!api) return;
    api->startRequest(
        ApiRequests::challenge(coin, roomId, pref(PreferenceKeys::PLAYER_FBID),
                               pref(PreferenceKeys::OPPONENT_ID)),
        alive.reply([loadingPanel](bool ok, const std::string& body) {
            // A failed request or an unreadable reply leaves the overlay's earlier message
            // standing; otherwise the message is replaced on success and on refusal alike.
            if (!ok) return;
            auto reply = ApiReply::parse(body);
            if (!reply || !loadingPanel) return;
            screen::setText(loadingPanel->findDescendant("msgText"),
                            reply->ok() ? "Sent request successs please wait..." : reply->message);
        }));
}

void showConnectionStatus(engine::GameObject* messageText) {
    if (!messageText) return;
    if (GameConstantData::CheckNetworkConnection()) {
        const std::string& text = MatchStatusText::Message1;
        // A text of fewer than two characters counts as nothing to say: "-" hides the line, "ok"
        // shows it.
        messageText->setActive(text.size() >= 2);
        screen::setText(messageText, text);
    } else {
        // Without a network the object stays active but blank, so an old status text does not
        // linger.
        messageText->setActive(true);
        screen::setText(messageText, "");
    }
}

// Each press undoes one layer: with chat and emoji both open, the first press closes the chat, the
// second the emoji picker, and the third looks at the state of the match.
bool backKeyLeaves(const BackKeyPanels& p) {
    if (screen::isShown(p.chat)) {
        screen::setShown(p.chat, false);
        // The `close` object belongs to the open chat and has to go with it, or it would stay
        // behind on the board.
        screen::setShown(p.close, false);
        return false;
    }
    if (screen::isShown(p.emoji)) {
        screen::setShown(p.emoji, false);
        return false;
    }
    const bool over =
        screen::isShown(p.winner) || screen::isShown(p.draw) || screen::isShown(p.stopped);
    // The quit dialog is only for a running match, which means no waiting overlay and none of the
    // three end panels. `draw` and `stopped` may be left null by a screen without them.
    if (!screen::isShown(p.loading) && !over) {
        screen::setShown(p.quit, true);
        return false;
    }
    screen::setShown(p.emoji, false);
    return true;
}

void playParticles(engine::GameObject* effect, double now) {
    if (!effect) return;
    effect->setActive(true);
    // The particle component is added on first use. Stopping before playing makes a burst that is
    // still running start over from `now`.
    if (!effect->particles()) effect->addParticles();
    effect->particles()->stop();
    effect->particles()->play(now);
}

}  // namespace match
