// The dialog that confirms leaving a running match.
#pragma once

#include "platform/Behaviour.h"

// Yes leaves the match (the room server is told, the room session ends, the lobby loads);
// no closes the dialog and the match goes on.
class QuitGameScript : public engine::Behaviour {
  public:
    engine::GameObject* msgText = nullptr;

    QuitGameScript();
    void Awake() override;

    void YesAction();
    void NoAction();
};
