// The quit dialog of the first screen and the lobby.
#pragma once

#include "platform/Behaviour.h"

// Asks whether to leave the app: yes quits, no closes the dialog.
class QuitApplication : public engine::Behaviour {
  public:
    QuitApplication();
    void yesAction();
    void noAction();
};
