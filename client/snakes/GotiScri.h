// One goti of a seat on the Snakes & Ladders board: its board position, its ready state in a
// turn, and the rules by which the local player's tap picks the dice value it moves with.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "ludo/LudoColor.h"
#include "platform/Behaviour.h"
#include "platform/Math.h"

class Listen;

// The seat that owns the goti sets `playerName` and `index`, resets it (`updateData`) and
// moves it; the goti answers taps and the turn messages. Positions: -1 not entered (it stands
// where the scene laid it out), 0 the start spot, 1 to 100 the cells.
class GotiScri : public engine::Behaviour {
  public:
    static constexpr int LEFT = 1;
    static constexpr int RIGHT = 2;
    static constexpr int TOP = 3;
    static constexpr int BOTTOM = 4;
    static constexpr int CENTER = 5;

    bool isLock = true;
    LudoColor gotiColor = Green;
    engine::GameObject* Indicator = nullptr;
    engine::GameObject* Panel = nullptr;
    std::vector<engine::GameObject*> Button;
    engine::GameObject* animator = nullptr;
    int openPoint = 0;
    int winingPoint = 0;
    int currentPosition = -1;
    int initialPosition = 0;
    std::string playerName;
    int winingGate = 0;
    bool Enable = false;
    int destination = 0;
    bool isHome = false;
    int homeEntryPoint = 0;
    engine::Color originalColor;
    nlohmann::json TurnValue = nlohmann::json::array();
    engine::Vec2 InitialPositionVector;
    int index = 0;
    int CellNumber = -1;
    bool isMoving = false;
    Listen* listener = nullptr;

    GotiScri();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // The seat's reset: owner, off the board, and for the seats "Player1" to "Player4" the
    // start at 0 and the goal at 100.
    void updateData(const std::string& player, const std::string& username);
    void readyGoti(int pos);

    void TapGotiAction();
    void numberSelection(engine::GameObject* button);

    // Event hub handlers.
    void onRecivedMassage(const std::string& sender, const std::string& msg);
    void onStopSelection();
    void removeOption();
    void onDisableAllGoti();
    void onRemoveNumber(int number);

    bool userHasSix() const;
    bool userHasOne() const;

    // Which side of the board a goti stands on, against the cells "72", "60", "53", "65".
    static int getGotiPosition(const engine::GameObject& goti);

  private:
    void select(int value);
    void stopHighlight();
    void finish(bool local);
    SubscriptionSet subscriptions_;
};
