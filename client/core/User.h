// The signed-in player as the session state holds it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

// A player record; ID -1 means nobody is signed in. The player's data itself lives in the
// preference store, this holds what the session resets at a forced logout.
class User {
  public:
    std::int32_t ID = -1;
    std::int32_t Coin = 0;
    std::string Name;
    std::string Mobile;
    std::string Password;
    std::string Email;
    std::string RefralCode;
    std::string Avatar;
    std::string paytmMobileNumber;
    nlohmann::json GameHistory = nlohmann::json::array();
    nlohmann::json RedeemHistory = nlohmann::json::array();
    nlohmann::json PaymentHistory = nlohmann::json::array();

    // Back to nobody: ID -1, no coins, the texts emptied.
    void LogOut();
};
