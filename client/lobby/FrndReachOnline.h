// The lobby pop-up that offers to play a friend who is online: the friend's name and
// picture, and a challenge that opens the match screen on the friend's room.
#pragma once

#include <memory>
#include <string>

#include "platform/Behaviour.h"

class PictureDownload;

// Controller on "FrndReachOnlinePanel"; shown with the lobby's touch catcher `ClosePanel`.
class FrndReachOnline : public engine::Behaviour {
  public:
    FrndReachOnline();
    ~FrndReachOnline() override;
    void Awake() override;
    void OnDestroy() override;

    void ChallengeFrnd();
    void DismisAction();
    // Shows the picture at the address, or the default picture when it cannot be had.
    void loadImage(const std::string& url);

    engine::GameObject* FrndName = nullptr;
    engine::GameObject* player_Image = nullptr;
    engine::GameObject* ClosePanel = nullptr;
    engine::GameObject* ChallengeBtn = nullptr;

  private:
    void setPicture(const std::string& sprite);
    std::unique_ptr<PictureDownload> downloads_;
};
