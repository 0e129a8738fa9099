// The two referral invitations the player shares, built from what the session load stored:
// the player's name, their referral code, the bonus in rupees and the download address.
#pragma once

#include <string>

namespace invitation {

// The share screen's invitation.
std::string shareAppText();
// The lobby's invite panel's invitation.
std::string inviteFriendsText();

}  // namespace invitation
