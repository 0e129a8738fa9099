// The waiting overlay of the match screens: rotating waiting texts, a rolling dice picture
// and the room connection state.
#pragma once

#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "platform/Behaviour.h"

// Shown while the table fills; freezes and says so when the room connection is lost.
class LoadingPanel : public engine::Behaviour {
  public:
    LoadingPanel();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // Shows one of the waiting texts, picked at random.
    void changeText();
    void onSocketConnectionChange(bool connected);

    engine::GameObject* loading = nullptr;
    engine::GameObject* msgText = nullptr;
    engine::GameObject* diceLoading = nullptr;
    std::vector<std::string> message;
    // Shared by every waiting overlay of the process; yes at start.
    static inline bool serverConnected = true;

  private:
    void rollDice();
    SubscriptionSet subscriptions_;
};
