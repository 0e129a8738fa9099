// A stake panel with a fixed row of coin buttons: pick one, press Play Now, and the match
// screen opens at that stake for the table the lobby's mode action chose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Behaviour.h"

// Shared by the fixed panels; each names its stakes, its buttons and its title rule.
class FixedStakePanel : public engine::Behaviour {
  public:
    struct Stake {
        int coins;
        const char* button;  // the field (and object) name of its button
    };

    void Awake() override;

    // Resets the panel for a new choice: the title, every button unselected, the first
    // stake chosen.
    virtual void Showpopup(const std::string& msg);
    void select(int coins);
    void PlayNow();
    void ClosedPanelAction();

    std::int32_t coin = 0;
    engine::GameObject* PlayNowBtn = nullptr;
    engine::GameObject* Title = nullptr;
    // The stake buttons, in the order of the stakes.
    std::vector<engine::GameObject*> stakeButtons;

  protected:
    explicit FixedStakePanel(std::vector<Stake> stakes);
    virtual std::string titleFor(const std::string& msg) const = 0;
    const std::vector<Stake>& stakes() const { return stakes_; }

  private:
    std::vector<Stake> stakes_;
};
