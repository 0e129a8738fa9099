// The game profile card: name, balance and picture, and the match statistics of a player.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Behaviour.h"
#include "platform/Liveness.h"

class PictureDownload;

// Controller of the lobby's game profile card ("GameProfilePanel").
class GameProfile : public engine::Behaviour {
  public:
    GameProfile();
    ~GameProfile() override;

    void Awake() override;

    // Fills name, balance and picture from the signed-in player's stored details, then asks
    // the server for the statistics record and shows it.
    void updatePopup();
    // Fills the card from a statistics record ("NAME", "COIN", "TOTAL_GAME", "WON_GAME",
    // "TWO_PLAYER_WON", "FOUR_PLAYER_WON"); a record that is not JSON changes nothing.
    void showData(const std::string& json);
    void CloseAction();

    // Wins as a whole-number share of the games, rounded down; 0 without games.
    static std::int64_t winRate(std::int64_t won, std::int64_t total);

    engine::GameObject* playerName = nullptr;
    engine::GameObject* playerCoin = nullptr;
    engine::GameObject* GameWin = nullptr;
    engine::GameObject* WinRate = nullptr;
    engine::GameObject* twoPlayerWin = nullptr;
    engine::GameObject* FoourPlayerWin = nullptr;
    engine::GameObject* playerImage = nullptr;

  private:
    std::unique_ptr<PictureDownload> downloads_;
    engine::Liveness life_;
    // Only the latest request's record is shown.
    int requestSerial_ = 0;
};
