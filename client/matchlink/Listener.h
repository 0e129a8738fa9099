// The Ludo match link's receiver.
#pragma once

#include "matchlink/MatchReceiver.h"

class roomlink;

// Receiver of the Ludo link: shows the session-expired panel and the pause/resume notices.
class Listener : public MatchReceiver {
  public:
    roomlink* m_roomlink = nullptr;
    engine::GameObject* SessionExpire = nullptr;

    Listener();
    void Awake() override;

    void onUserPaused(const std::string& room, const std::string& user,
                      const std::string& reason) override;
    void onUserResumed(const std::string& room, const std::string& user,
                       const std::string& reason) override;

  protected:
    void onSessionExpired() override;
};
