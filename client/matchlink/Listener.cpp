/*
 * Shows and hides the notices for an expired session and for broken connections. The session
 * notice is its own object, while the two connection notices belong to the link and are looked up
 * through it on each event. Whether the user named in an event is the local player decides which
 * of the two changes.
 */
#include "matchlink/Listener.h"

#include "core/PreferenceKeys.h"
#include "core/SecurePlayerPrefs.h"
#include "matchlink/MatchLink.h"
#include "matchlink/roomlink.h"
#include "platform/GameObject.h"

namespace {
void setShown(engine::GameObject* obj, bool on) {
    if (obj) obj->setActive(on);
}
bool isLocal(const std::string& user) {
    return user == SecurePlayerPrefs::GetString(PreferenceKeys::PLAYER_ID);
}
}  // namespace

Listener::Listener() {
    needs({"SessionExpire"});
}

void Listener::Awake() {
    SessionExpire = ref("SessionExpire");
    setShown(SessionExpire, false);
    MatchReceiver::Awake();
    // Null when the link is of another type; the handlers below use link() and do not depend on
    // this pointer.
    m_roomlink = dynamic_cast<roomlink*>(link());
}

void Listener::onSessionExpired() {
    setShown(SessionExpire, true);
}

void Listener::onUserPaused(const std::string&, const std::string& user, const std::string&) {
    MatchLink* l = link();
    if (!l) return;
    if (isLocal(user)) {
        setShown(l->ConnectionAbort, true);
        // The player's own lost connection takes precedence, so the opponent's notice gives way to
        // it.
        setShown(l->OpponentConnectionAbort, false);
    } else {
        // The player's own notice is left as it is, since the opponent's pause says nothing about
        // it.
        setShown(l->OpponentConnectionAbort, true);
    }
}

void Listener::onUserResumed(const std::string&, const std::string& user, const std::string&) {
    MatchLink* l = link();
    if (!l) return;
    if (isLocal(user)) setShown(l->ConnectionAbort, false);
    // Runs for either user: the local player's return clears both notices, the opponent's return
    // only this one.
    setShown(l->OpponentConnectionAbort, false);
}
