// The pop-up that tells the player a newer version of the app is out.
#pragma once

#include "platform/Behaviour.h"

// Shows the server's update text; its one button opens the download link.
class NewVersionPopUp : public engine::Behaviour {
  public:
    NewVersionPopUp();
    void Awake() override;
    void OnEnable() override;
    void okay();

    engine::GameObject* Message = nullptr;
};
