// The start-up screen: signs a returning player in with the stored token, otherwise
// offers login and sign-up; resets the sound and notice switches on every launch.
#pragma once

#include <string>

#include "core/GameEvent.h"
#include "platform/Behaviour.h"

// Controller of the first screen ("firstScene").
class FirstScene : public engine::Behaviour {
  public:
    FirstScene();

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    void Login();
    void createAccount();
    // The refresh-done event: to the lobby on success; the overlay goes in every case.
    void onUserVerificationDone(const std::string& message, bool status);

    engine::GameObject* loading = nullptr;
    engine::GameObject* ClosePanel = nullptr;

  private:
    SubscriptionSet subscriptions_;
};
