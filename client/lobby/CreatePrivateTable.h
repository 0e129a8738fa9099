// The Ludo stake panel: the shared stake panel with Ludo's tiers, texts and match settings.
#pragma once

#include "lobby/StakeChooser.h"

// Controller on "CreatePrivateTablePanel" of the lobby.
class CreatePrivateTable : public StakeChooser {
  public:
    CreatePrivateTable();

    engine::GameObject*& ludoText = tierCaptions[0];
    engine::GameObject*& ludoGoldText = tierCaptions[1];
    engine::GameObject*& ludoPrimeText = tierCaptions[2];

  protected:
    // Earning: a four-player table's prize counts four stakes.
    int seatsPriced() const override { return Earning ? 4 : 2; }
    void toast(const std::string& text) override;
    void setTableFee(int fee, int prize) override;
    void setEntryFee(int fee) override;
};
