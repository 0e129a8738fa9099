// One of a seat's four playing tokens: its path on the board, its ready state in a turn and
// the rules by which a tap on it picks the dice value it moves with.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "platform/Behaviour.h"
#include "platform/Math.h"

class Listener;

// A goti on the Ludo board. The seat that owns it sets `playerName` and `index`, refreshes
// its path (`updateData`) and walks it; the goti itself answers taps and the turn messages.
class GotiScript : public engine::Behaviour {
  public:
    // Board regions returned by getGotiPosition.
    static constexpr int LEFT = 1;
    static constexpr int RIGHT = 2;
    static constexpr int TOP = 3;
    static constexpr int BOTTOM = 4;
    static constexpr int CENTER = 5;

    bool isLock = true;
    int gotiColor = 1;
    engine::GameObject* Indicator = nullptr;
    engine::GameObject* Panel = nullptr;
    std::vector<engine::GameObject*> Button;
    engine::GameObject* animator = nullptr;
    int openPoint = 0;
    int winingGate = 0;
    int destination = 0;
    bool isHome = false;
    int winingPoint = 0;
    int currentPosition = -1;
    int initialPosition = 0;
    std::string playerName;
    bool Enable = false;
    int homeEntryPoint = 0;
    engine::Color originalColor;
    nlohmann::json TurnValue = nlohmann::json::array();
    engine::Vec2 InitialPositionVector;
    int index = 0;
    int CellNumber = -1;
    bool isMoving = false;
    Listener* listener = nullptr;

    GotiScript();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Resets the position to base and takes the path of the seat's board tag.
    void updateData(const std::string& tag);
    // The board cell of a position on this goti's path (-1 off the board).
    int cellOf(int position) const;

    // The local player's tap.
    void TapGotiAction();
    // One of the goti's own number buttons (where the design gives it some).
    void numberSelection(engine::GameObject* button);

    // Event hub handlers.
    void onRecivedMassage(const std::string& sender, const std::string& msg);
    void onStopSelection();
    void removeOption();
    void onDisableAllGoti();
    void onRemoveNumber(int number);
    void syncronized(const std::string& player, const std::array<int, 3>& data);

    // Which region of the board a goti stands in, against the reference cells "72", "60",
    // "53" and "65".
    static int getGotiPosition(const engine::GameObject& goti);

  private:
    void select(int value);
    void stopHighlight();
    void hideWhenStill();
    SubscriptionSet subscriptions_;
};
