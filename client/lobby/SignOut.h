// Signing the player out on this device: every entry that belongs to the signed-in user goes,
// so the next person to sign in on the phone sees nothing of theirs.
#pragma once

#include <array>

#include "core/PreferenceKeys.h"

// The user-scoped preference entries: the session, the profile, the payout details and the
// challenge picks. The server's configuration and the device switches stay.
inline constexpr std::array<const char*, 20> kUserScopedKeys = {
    PreferenceKeys::TOKEN,         PreferenceKeys::PLAYER_ID,
    PreferenceKeys::PLAYER_NAME,   PreferenceKeys::PLAYER_IMAGE,
    PreferenceKeys::PLAYER_EMAIL,  PreferenceKeys::PLAYER_MOBILE,
    PreferenceKeys::PLAYER_COIN,   PreferenceKeys::PLAYER_PASSWORD,
    PreferenceKeys::PLAYER_FBID,   PreferenceKeys::REFREL_CODE,
    PreferenceKeys::redeem,        PreferenceKeys::AccountHolderNames,
    PreferenceKeys::AccountNumber, PreferenceKeys::IFSC,
    PreferenceKeys::PaytmMobile,   PreferenceKeys::UPI_ID,
    PreferenceKeys::FB_FRND_ID,    PreferenceKeys::OPPONENT_ID,
    PreferenceKeys::OPPONENT_NAME, PreferenceKeys::OPPONENT_IMAGE};

// Ends the session on the server (when the channel is there; the reply is not awaited), then
// sets every user-scoped entry to "" and empties the friend lists of both games.
void signOutUser();
