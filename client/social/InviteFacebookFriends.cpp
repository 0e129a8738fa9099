#include "social/InviteFacebookFriends.h"

#include "core/GameConstantData.h"
#include "platform/GameObject.h"
#include "social/InvitationText.h"

InviteFacebookFriends::InviteFacebookFriends() {
    action("AddFriendAction", [this] { AddFriendAction(); });
    action("HideInvitePanel", [this] { HideInvitePanel(); });
    // The panel has no friends source to search or select from yet; its buttons answer.
    for (const char* idle : {"ShowPanel", "SelectAllAtion", "Invite"}) action(idle, [] {});
}

void InviteFacebookFriends::Awake() {
    SearchField = ref("SearchField");
}

void InviteFacebookFriends::AddFriendAction() {
    GameConstantData::shareText(invitation::inviteFriendsText());
}

void InviteFacebookFriends::HideInvitePanel() {
    gameObject().setActive(false);
}
