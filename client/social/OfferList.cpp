/*
 * Fills a fixed set of cells from the offers kept in GameManager each time the panel is shown.
 * Awake collects the cells by the names in the "cells" field, and OnEnable pairs them with the
 * offers by index, sending no request of its own.
 */
#include "social/OfferList.h"

#include <nlohmann/json.hpp>

#include "api/ApiReply.h"
#include "api/GameManager.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

void OfferListCell::Awake() {
    Title = gameObject().findDescendant("Title");
    Description = gameObject().findDescendant("Description");
}

void OfferListCell::show(const std::string& title, const std::string& description) {
    if (!Title) Awake();  // a cell filled before it was ever shown binds now
    screen::setText(Title, title);
    screen::setText(Description, description);
}

OfferList::OfferList() {
    action("backToLobby", [this] { backToLobby(); });
}

void OfferList::Awake() {
    // Emptied first, so that binding again does not list a cell twice.
    List.clear();
    const nlohmann::json& names = field("cells");
    if (!names.is_array()) return;
    // A name that is not a string or finds no object is skipped, and the cells after it move up
    // one offer.
    for (const auto& name : names)
        if (name.is_string())
            if (engine::GameObject* cell = gameObject().findDescendant(name.get<std::string>()))
                List.push_back(cell);
}

void OfferList::OnEnable() {
    GameManager* gm = GameManager::getInstance();
    const nlohmann::json none = nlohmann::json::array();
    const nlohmann::json& offers = gm && gm->OfferList.is_array() ? gm->OfferList : none;
    // No manager or a list that is not an array counts as no offers and shows the notice.
    screen::setShown(gameObject().findDescendant("NoOffers"), offers.empty());
    // Offers beyond the cells are not shown; cells beyond the offers keep what they held.
    for (std::size_t i = 0; i < offers.size() && i < List.size(); ++i) {
        auto* c = List[i]->controller<OfferListCell>();
        if (!c) continue;
        List[i]->setActive(true);
        c->show(jsonText(offers[i], "title"), jsonText(offers[i], "description"));
    }
}

void OfferList::backToLobby() {
    gameObject().setActive(false);
}
