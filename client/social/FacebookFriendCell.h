// One row of the player's friends list: name, picture, whether the friend is online, and a
// button that challenges the friend to a private Ludo table.
#pragma once

#include <memory>
#include <string>

#include "platform/Behaviour.h"

class PictureDownload;

class FacebookFriendCell : public engine::Behaviour {
  public:
    FacebookFriendCell();
    ~FacebookFriendCell() override;
    void Awake() override;

    void UpdateCell(const std::string& fbid, const std::string& fbname, const std::string& fbimage,
                    bool status);
    void ChallengeFriends();

    engine::GameObject* playerName = nullptr;
    engine::GameObject* playerImage = nullptr;
    bool isOnline = false;
    engine::GameObject* onlineIcon = nullptr;
    engine::GameObject* OnlineText = nullptr;
    std::string frndID;

  private:
    void bind();
    std::unique_ptr<PictureDownload> downloads_;
};
