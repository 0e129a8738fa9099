// The message pop-up: a panel with one text label and a close action.
#pragma once

#include <string>

#include "platform/Behaviour.h"

namespace engine {
class GameObject;
}

// A panel showing one text (its label "msgText") until the player closes it (removePopUp).
class PopUpScript : public engine::Behaviour {
  public:
    void Awake() override;

    // Puts the text into the label.
    void setText(const std::string& text);
    std::string text() const;
    // Hides the panel.
    void removePopUp();

    // The label; bound by name, or made when the panel has none.
    engine::GameObject* msgText = nullptr;

    // Builds a plain pop-up (panel, label, close button) under parent, hidden.
    static PopUpScript& create(engine::Engine& engine, engine::GameObject* parent);
};
