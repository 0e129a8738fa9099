// The stake panel's behaviour that both games share: the tiers of stakes the server keeps
// open, the chosen stake with its prize, the wallet check, and the way into the match
// screen for a public table, a friends' table to create, or a friend's table to join.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lobby/StakePanel.h"
#include "platform/Behaviour.h"

// What differs between the games' stake panels: their texts, their tier switches and
// captions, the match screen they open and the match settings they write.
struct StakeRules {
    struct Tier {
        const char* switchKey;   // the server's switch ("1" = open)
        const char* captionKey;  // the server's caption
        const char* low;
        const char* high;
    };
    const char* realPlayersLine;
    const char* friendsLine;
    Tier tiers[3];                // normal, gold, prime
    const char* captions[3];      // the caption labels' field names
    const char* fourSeatPicture;  // the table picture for "One on four"; nullptr: none
    const char* matchScene;
};

// Each stake image is named by its stake ("50" ... "2000"); its parent is the button that
// selects it, which the panel wires itself.
class StakeChooser : public engine::Behaviour, public StakePanel {
  public:
    // The stakes in their tiers: normal, gold, prime.
    static const std::vector<std::string>& stakes();

    explicit StakeChooser(const StakeRules& rules);
    void Awake() override;
    void OnEnable() override;

    void ShowPopup(const std::string& msg) override;
    // A second after a stake the wallet cannot cover: the add-cash panel takes the stake
    // panel's place.
    engine::Routine ShowPopup();
    void selectPrice(engine::GameObject* img);
    void play();
    void JoinTableAction();
    void ClosedPanelAction();
    void openbutton(const std::string& price);
    void closeAllbutton();
    void DeSelectAll();
    void selectCoin(engine::GameObject* background, int value);
    // The prize shown for a stake: the pot of the table's stakes less 10 %.
    double prizeFor(int stake) const;

    engine::GameObject* Title = nullptr;
    engine::GameObject* midTitle = nullptr;
    engine::GameObject* BottomPanel = nullptr;
    std::vector<engine::GameObject*> buttons;
    engine::GameObject* TableImage = nullptr;
    engine::GameObject* Invest = nullptr;
    engine::GameObject* Earn = nullptr;
    std::int32_t coin = 0;
    engine::GameObject* tierCaptions[3] = {nullptr, nullptr, nullptr};
    std::int32_t currentCoin = 0;
    engine::GameObject* purchaseCoinPanel = nullptr;
    std::string OffImage = "images/Button_coins";
    std::string OnImage = "images/Button_coins_selected";

  protected:
    // How many stakes make the pot.
    virtual int seatsPriced() const = 0;
    // The game's own toast.
    virtual void toast(const std::string& text) = 0;
    // Writes the stake into the game's match settings: for a table to play (with the prize,
    // which is the table's price) or for a friend's table to join.
    virtual void setTableFee(int fee, int prize) = 0;
    virtual void setEntryFee(int fee) = 0;

  private:
    engine::GameObject* stakeImage(const std::string& price) const;
    void enable(engine::GameObject* img, bool on);
    void showTierCaptions(bool isPublic);
    const StakeRules& rules_;
    bool wired_ = false;
    engine::RoutineId addCash_ = 0;
};
