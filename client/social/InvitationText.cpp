#include "social/InvitationText.h"

#include "core/SecurePlayerPrefs.h"

namespace invitation {

namespace {
std::string pref(const char* key) {
    return SecurePlayerPrefs::GetString(key);
}
}  // namespace

// Both texts go out word for word as players have always received them, spacing included.
std::string shareAppText() {
    return pref("PLAYER_NAME") +
           " invited you to play Kelvora-First ever real money ludo game.Enter referral code '" +
           pref("REFREL_CODE") + "' & get signup bonus of flat Rs." +
           pref("REFERRAL_COIN_FOR_OLD_PLAYER") + ". Download Now: " + pref("APP_DOWNLOAD_URL");
}

std::string inviteFriendsText() {
    return pref("PLAYER_NAME") + " invited you to play Kelvora. Please enter referral code " +
           pref("REFREL_CODE") + " and get free " + pref("REFERRAL_COIN_FOR_OLD_PLAYER") +
           " Rs worth of coins. Please download the game from: " + pref("APP_DOWNLOAD_URL");
}

}  // namespace invitation
