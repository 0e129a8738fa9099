// The rows of the history lists; each only fills its labels.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/Behaviour.h"

// One coin purchase.
class PurchaseCell : public engine::Behaviour {
  public:
    void UpdateCell(const std::string& Total_Coin, const std::string& txn_id,
                    const std::string& txn_date, const std::string& stu);
};

// One redeem request.
class RedeemCell : public engine::Behaviour {
  public:
    void UpdateCell(const std::string& Redeem_coin, const std::string& txn_date,
                    const std::string& stu, const std::string& remarks);
};

// One match of either game.
class GameRowLudo : public engine::Behaviour {
  public:
    // "WON" when the winner is the player (ids compared as exact text), else "LOSS".
    void fill(const std::string& roomId, const std::string& joinFee, const std::string& date,
              const std::string& opponent, const std::string& winner, const std::string& playerId);
};

// One reward; rows alternate dark red and orange by their place in the list.
class RewardCell : public engine::Behaviour {
  public:
    void init(int position, const nlohmann::json& node);
};
