// The Snakes & Ladders lobby's mode actions: they write the match selection and open the
// Snakes & Ladders stake panel or the practice match, and cover the lobby with a
// coming-soon button while the server keeps the game switched off.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/Behaviour.h"

// Sits on the Snakes & Ladders game panel ("SnakePanel") beside its card row.
class SnakeLobi : public engine::Behaviour {
  public:
    SnakeLobi();
    void Awake() override;
    void OnEnable() override;

    void one_on_one();
    void PlayWithFrnds();
    void ChallengeFB();
    void PracticeGame();
    void one_on_Four();
    // Tells the player why the game is closed: the server's message.
    void SnakeCome();
    // Covers the lobby when the server's switch is 0.
    void SnakeComingSoon(std::int32_t flag);
    void Back();
    // Takes the server's switch and message from the session and covers the lobby by it.
    void getTimeValidation();

    engine::GameObject* CreatePrivateTablePanel = nullptr;
    engine::GameObject* ComingBtn = nullptr;
    std::int32_t SnakeComing = 0;
    std::string Snakemessage;
    bool computerPlayer = false;
    std::string fcm_token;
    std::map<std::string, std::string> dict;

  private:
    void openStakePanel(const std::string& title);
};
