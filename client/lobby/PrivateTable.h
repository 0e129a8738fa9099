// The code panel of a friends' table on the match screen: the table code (the room's id),
// sharing it as an invitation, and leaving through the quit dialog.
#pragma once

#include <string>

#include "core/GameEvent.h"
#include "platform/Behaviour.h"

// Controller on the match screen's private-table panel.
class PrivateTable : public engine::Behaviour {
  public:
    // What the friend reads: who invites, to which game, the fee, the code and where to get
    // the app.
    static std::string invitation(const std::string& playerName, int entryFee,
                                  const std::string& code, const std::string& downloadUrl,
                                  const std::string& game = "Ludo");

    PrivateTable();
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void ShareCode();
    void ClosePanel();
    void onSendTableCode(const std::string& code);
    void StartGame() {}

    engine::GameObject* TableCode = nullptr;
    engine::GameObject* QuitGamePanel = nullptr;

  protected:
    // The game the invitation names.
    virtual const char* gameName() const { return "Ludo"; }

  private:
    void onPlayerjoinTable() {}
    SubscriptionSet hubEvents_;
};

// Asks the quit dialog of the match screen the question of the friends' table panels.
void askToDropTheGame(engine::GameObject* quitGamePanel);
