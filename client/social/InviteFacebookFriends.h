// The lobby's invite panel ("InviteFacebookPanel"): shares the friends' invitation.
#pragma once

#include "platform/Behaviour.h"

class InviteFacebookFriends : public engine::Behaviour {
  public:
    InviteFacebookFriends();
    void Awake() override;

    void AddFriendAction();
    void HideInvitePanel();

    engine::GameObject* SearchField = nullptr;
};
