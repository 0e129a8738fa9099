// Shows the player whether the match's dice were fair: it follows the server's match
// messages through a DiceCheck and, when the match ends, writes the verdict on the result
// labels, with a picture and colour for verified or warning, and to the debug log.
//
// Scene data: put it on an object that is shown for the whole match (the screen's root);
// fields "labels" and "icons" name the label and picture objects (one of each per result
// panel), "verifiedSprite" and "warningSprite" the two pictures.
#pragma once

#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "match/DiceCheck.h"
#include "platform/Behaviour.h"

class DiceCheckLabel : public engine::Behaviour {
  public:
    std::vector<engine::GameObject*> labels;
    std::vector<engine::GameObject*> icons;
    std::string verifiedSprite = "Ludo/dice_verified";
    std::string warningSprite = "Ludo/dice_warning";

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void onRecivedMassage(const std::string& sender, const std::string& msg);
    // The verdict on every label and picture (also clears them at a new deal).
    void show(const DiceCheck::Verdict* verdict);

  private:
    DiceCheck check_;
    SubscriptionSet subscriptions_;
};
