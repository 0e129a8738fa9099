// The complaint screen ("ComplaintScene"): a subject and a text sent to support, and the
// support WhatsApp number.
#pragma once

#include <string>

#include "platform/Behaviour.h"
#include "platform/Liveness.h"

class complaintScript : public engine::Behaviour {
  public:
    complaintScript();
    void Awake() override;
    void Update() override;

    void sendQuery();
    void backToLobby();

    engine::GameObject* Subject = nullptr;
    engine::GameObject* Text = nullptr;
    engine::GameObject* popUp = nullptr;
    engine::GameObject* mobileText = nullptr;

  private:
    void onReply(bool status, const std::string& reply);
    engine::Liveness life_;
};
