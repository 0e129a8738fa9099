/*
 * Shows three on/off switches and stores each tap at once as a device preference. ShowPopup loads
 * the stored values into the fields and paints the buttons. Each switch action then goes through
 * flip, which works from the field and not from the store.
 */
#include "lobby/SettingPanelScript.h"

#include "core/SecurePlayerPrefs.h"
#include "platform/GameObject.h"

namespace {

constexpr const char* kSelected = "images/new/selected_box";
constexpr const char* kUnselected = "images/new/unselected_box";

void mark(engine::GameObject* button, bool on) {
    if (!button) return;
    if (!button->image()) button->addImage();
    button->image()->sprite = on ? kSelected : kUnselected;
}

}  // namespace

SettingPanelScript::SettingPanelScript() {
    action("ShowPopup", [this] { ShowPopup(); });
    action("MusicAction", [this] { MusicAction(); });
    action("SoundAction", [this] { SoundAction(); });
    action("NotificationAction", [this] { NotificationAction(); });
    action("ClosePanel", [this] { ClosePanel(); });
}

void SettingPanelScript::Awake() {
    needs({"musicBtn", "soundBtn", "notificationBtn"});
    musicBtn = ref("musicBtn");
    soundBtn = ref("soundBtn");
    notificationBtn = ref("notificationBtn");
}

// Has to run before the first tap: the fields start at 0, so flipping a stored 1 without loading
// it would write 1 again.
void SettingPanelScript::ShowPopup() {
    musicOn = SecurePlayerPrefs::GetInt("MUSIC_ON");
    soundOn = SecurePlayerPrefs::GetInt("SOUND_ON");
    notificationOn = SecurePlayerPrefs::GetInt("NOTIFICATION_ON");
    mark(musicBtn, musicOn == 1);
    mark(soundBtn, soundOn == 1);
    mark(notificationBtn, notificationOn == 1);
}

void SettingPanelScript::flip(engine::GameObject* button, int& value, const char* key) {
    // Only an exact 1 counts as on: 1 becomes 0, while 0 or a stray 5 becomes 1.
    const int next = value == 1 ? 0 : 1;
    mark(button, next == 1);
    SecurePlayerPrefs::SetInt(key, next);  // committed at once
    value = next;
}

void SettingPanelScript::MusicAction() {
    flip(musicBtn, musicOn, "MUSIC_ON");
}
void SettingPanelScript::SoundAction() {
    flip(soundBtn, soundOn, "SOUND_ON");
}
void SettingPanelScript::NotificationAction() {
    flip(notificationBtn, notificationOn, "NOTIFICATION_ON");
}

void SettingPanelScript::ClosePanel() {
    gameObject().setActive(false);
}
