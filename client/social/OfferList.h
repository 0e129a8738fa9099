// The lobby's offers panel: the promotional offers the session load brought, one per cell of
// a fixed set of cells.
#pragma once

#include <string>
#include <vector>

#include "platform/Behaviour.h"

// One offer cell: a title and a description.
class OfferListCell : public engine::Behaviour {
  public:
    void Awake() override;
    void show(const std::string& title, const std::string& description);

    engine::GameObject* Title = nullptr;
    engine::GameObject* Description = nullptr;
};

// Controller of the lobby's offers panel ("OfferList").
class OfferList : public engine::Behaviour {
  public:
    OfferList();
    void Awake() override;
    void OnEnable() override;

    void backToLobby();

    // The cells in the order the screen design lists them (its "fields": "cells").
    std::vector<engine::GameObject*> List;
};
