// The four colour panels of the board: each hides the dice pictures of its colour (the
// objects tagged "redDices", "greenDices", "yellowDices" or "blueDices") when it wakes.
#pragma once

#include <string>
#include <vector>

#include "platform/Behaviour.h"

// What the four panels share; only the tag differs.
class ColorPanel : public engine::Behaviour {
  public:
    std::vector<engine::GameObject*> dices;
    void Awake() override;

  protected:
    explicit ColorPanel(std::string tag) : tag_(std::move(tag)) {}

  private:
    std::string tag_;
};

class redPanelScript : public ColorPanel {
  public:
    redPanelScript() : ColorPanel("redDices") {}
};
class greenPanelScript : public ColorPanel {
  public:
    greenPanelScript() : ColorPanel("greenDices") {}
};
class yellowPanelScript : public ColorPanel {
  public:
    yellowPanelScript() : ColorPanel("yellowDices") {}
};
class bluePanelScript : public ColorPanel {
  public:
    bluePanelScript() : ColorPanel("blueDices") {}
};
