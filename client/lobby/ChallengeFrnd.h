// The join panel of a friends' table on the match screen: the friend types (or pastes) the
// table code and joins that room; a code that finds no table is said so.
#pragma once

#include <string>

#include "platform/Behaviour.h"
#include "platform/RoomClient.h"
#include "platform/RoomListener.h"

// Controller on the match screen's join panel. It hears the room client's join result
// itself, so that a wrong code is reported on the panel the player typed it into.
class ChallengeFrnd : public engine::Behaviour, public engine::RoomListener {
  public:
    // The typed code without the blanks and line ends a paste brings around it.
    static std::string trimmedCode(const std::string& typed);
    // What the player reads when a join by code fails with the room server's code.
    static std::string joinFailure(int code);

    ChallengeFrnd();
    ~ChallengeFrnd() override;
    void Awake() override;
    void OnDestroy() override;

    void JoinGameAction();
    void ClosePopupAction();
    void hidepanel();

    void onJoinRoomDone(int code, const engine::RoomData& room) override;

    engine::GameObject* EnterCodeTextField = nullptr;
    engine::GameObject* ShowCodeText = nullptr;
    engine::GameObject* CloseBtn = nullptr;
    engine::GameObject* JoinBtn = nullptr;
    engine::GameObject* QuitGamePanel = nullptr;
    engine::GameObject* loadingPanel = nullptr;

  protected:
    // The game's own toast.
    virtual void toast(const std::string& text);

  private:
    void stopListening();
    engine::RoomClient* listeningTo_ = nullptr;
    bool joining_ = false;
};
