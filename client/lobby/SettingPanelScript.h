// The settings panel: music, sound and notification switches, kept as plain integer
// preferences of the device (1 on, anything else off).
#pragma once

#include "platform/Behaviour.h"

// Controller of the lobby's settings panel.
class SettingPanelScript : public engine::Behaviour {
  public:
    SettingPanelScript();
    void Awake() override;

    // Reads the three switches and marks their buttons.
    void ShowPopup();
    void MusicAction();
    void SoundAction();
    void NotificationAction();
    void ClosePanel();

    engine::GameObject* musicBtn = nullptr;
    engine::GameObject* soundBtn = nullptr;
    engine::GameObject* notificationBtn = nullptr;
    int musicOn = 0;
    int soundOn = 0;
    int notificationOn = 0;

  private:
    void flip(engine::GameObject* button, int& value, const char* key);
};
