// The lobby's top bar: the player's picture, name and coins, kept current by reloading the
// session whenever the lobby shows and whenever the app gets the focus back (the way the
// balance catches up after the payment page), and the new-version and maintenance panels.
#pragma once

#include <memory>
#include <string>

#include "core/GameEvent.h"
#include "platform/Behaviour.h"

class PictureDownload;

// Controller of the object named "TopBar" (the redeem panel finds it by that name).
class TopBar : public engine::Behaviour {
  public:
    TopBar();
    ~TopBar() override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focused) override;

    void BuyCoinAction();
    void RedeemCashAction();
    void UserProfileAction();
    void MenuBarAction();
    void Whatsapp();
    // Reloads the session without the loading overlay.
    void UpdateUserCoin();
    // Name, coins and picture from the preference store.
    void UpdateUI();
    void onUserVerificationDone(const std::string& message, bool status);

    engine::GameObject* Pic = nullptr;
    engine::GameObject* Name = nullptr;
    engine::GameObject* Coin = nullptr;
    engine::GameObject* BuyCoinPanel = nullptr;
    engine::GameObject* redeempanel = nullptr;
    engine::GameObject* userProfilePanel = nullptr;
    engine::GameObject* ClosePanel = nullptr;
    engine::GameObject* MenuPanel = nullptr;
    engine::GameObject* newVersionPopUP = nullptr;
    engine::GameObject* maintenancePanel = nullptr;
    engine::GameObject* MaintenanceText = nullptr;

  private:
    std::unique_ptr<PictureDownload> downloads_;
    SubscriptionSet subscriptions_;
};

// Draws the name rule, "Coins: " and the picture rule into the three objects; shared with the
// information panel's bar.
void drawPlayerBar(engine::GameObject* pic, engine::GameObject* name, engine::GameObject* coin,
                   PictureDownload& downloads);
