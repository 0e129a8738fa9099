// The session state: what the server says about the service and the signed-in player,
// filled from the "USER_INFO" operation and announced through the refresh-done event.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "core/User.h"
#include "platform/Behaviour.h"

// Long-lived engine object (first instance wins) holding the server configuration.
class GameManager : public engine::Behaviour {
  public:
    GameManager();
    ~GameManager() override;

    static GameManager* getInstance();

    void Awake() override;
    void OnDestroy() override;

    // Asks the server for the user record and configuration; the outcome arrives as the
    // refresh-done event.
    void RefreshGameServer();
    // The reply handler of that request.
    void ServerRequest(bool status, const std::string& reply);

    int saveGameConstraints(const nlohmann::json& constraints);
    bool saveUser(const nlohmann::json& user);
    void saveLudoTime(const nlohmann::json& ludo);
    void SaveSnakeGameData(const nlohmann::json& snake);
    void SaveUserAccountData(const nlohmann::json& account);
    // The forced logout: every preference deleted, the user reset, then the login screen
    // (from a later screen) or a failed refresh-done (from the first three screens).
    void logOut();

    std::string gameVersion;
    bool GameRunning = false;
    std::string MaintainanceMsg;
    std::string AppUpdateMessage;
    std::string downloadLink;
    std::string welcomeMessage;
    bool FreeGame = false;
    bool Notice = false;
    nlohmann::json LeaderBoardPrize;
    std::string adImageURL;
    std::string adURL;
    std::string youtube;
    std::string LudoTime;
    std::string SnakeTime;
    std::int32_t SnakeComing = 0;
    std::string Snakemessage;
    nlohmann::json OfferList;
    nlohmann::json LudoServer;
    nlohmann::json SnakeServer;
    std::string FCM_ID;
    User CurrentUser;

  private:
    void log(const std::string& line);
    // Raises refresh-done; a failing subscriber is logged and does not touch the session.
    void announce(const std::string& message, bool status);
    bool live_ = false;
};
