// The information panel's own top bar: the same name, coins and picture as the lobby's bar,
// drawn when it shows; it reloads nothing.
#pragma once

#include <memory>

#include "platform/Behaviour.h"

class PictureDownload;

// Controller of the bar inside the lobby's information panel ("TopBarInfoPanel").
class TopBarInfo : public engine::Behaviour {
  public:
    TopBarInfo();
    ~TopBarInfo() override;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    void BuyCoinAction();
    // Hides the two game panels and the bar's panel.
    void CloseAction();
    // Chat with the support number of the client's settings.
    void Whatsapp();

    engine::GameObject* SnakePanel = nullptr;
    engine::GameObject* LudoPanel = nullptr;
    engine::GameObject* Topbar = nullptr;
    engine::GameObject* Pic = nullptr;
    engine::GameObject* Name = nullptr;
    engine::GameObject* Coin = nullptr;
    engine::GameObject* BuyCoinPanel = nullptr;

  private:
    std::unique_ptr<PictureDownload> downloads_;
};
