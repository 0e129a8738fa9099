// The Snakes & Ladders stake panel: the shared stake panel with the Snakes & Ladders tiers,
// texts and match settings. Its tables seat two, so a prize always counts two stakes.
#pragma once

#include "lobby/StakeChooser.h"

// Controller on the Snakes & Ladders stake panel of the lobby.
class CreatePrivate : public StakeChooser {
  public:
    CreatePrivate();

    engine::GameObject*& snakeText = tierCaptions[0];
    engine::GameObject*& snakeGoldText = tierCaptions[1];
    engine::GameObject*& snakePrimeText = tierCaptions[2];

  protected:
    int seatsPriced() const override { return 2; }
    void toast(const std::string& text) override;
    void setTableFee(int fee, int prize) override;
    void setEntryFee(int fee) override;
};
