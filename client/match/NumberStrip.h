// The number panel of both boards: when a goti may move with more than one dice value, a
// strip of up to three value buttons next to it; the tapped value moves that goti.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "platform/Behaviour.h"

// Stays shown itself (so that it hears the hub); its strip `Panel` and `arrow` show and
// hide. The buttons "NumberButton1" to "NumberButton3" below the strip each carry a label.
// A board says which goti a panel opened for and on which side of the board it stands.
class NumberStrip : public engine::Behaviour {
  public:
    static constexpr int kButtons = 3;
    // Canvas units between the centres of neighbouring buttons.
    static constexpr float kButtonSpacing = 60;
    enum class Side { Left, Right, Other };

    std::vector<engine::GameObject*> Button;
    engine::GameObject* Panel = nullptr;
    engine::GameObject* arrow = nullptr;
    int GotiNumber = 0;

    NumberStrip();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Event hub handlers.
    void onRecivedMassage(const std::string& sender, const std::string& msg);
    void onHideButtonPanel();
    void onShowButtonPanel(const nlohmann::json& TurnValue, engine::GameObject* goti);

    // A value button's tap.
    void numberSelection(engine::GameObject* button);

  protected:
    // The goti's number in its seat (0 when it is not a goti of this board).
    virtual int gotiIndex(engine::GameObject& goti) const = 0;
    virtual Side sideOf(engine::GameObject& goti) const = 0;

  private:
    SubscriptionSet subscriptions_;
};
