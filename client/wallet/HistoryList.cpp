/*
 * Does the list work that history panels share. The owning panel sets container and spinner first;
 * request() then numbers each call, and a reply reaches its handler only while its number is still
 * the newest. The handler is expected to pass the reply through accepted() and build rows with
 * addRow().
 */
#include "wallet/HistoryList.h"

#include <nlohmann/json.hpp>

#include "api/APIManager.h"
#include "core/GameConstantData.h"
#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

void HistoryList::clearRows() {
    if (!container) return;
    for (auto& row : container->children()) {
        // Hiding first takes the row off the screen without depending on when destroy() removes
        // it.
        row->setActive(false);
        row->destroy();
    }
}

engine::GameObject* HistoryList::addRow(const std::string& templatePath, const std::string& tag) {
    if (!container) return nullptr;
    engine::GameObject* row = container->engine().instantiate(templatePath, container);
    if (!row) return nullptr;
    row->transform.scale = {1, 1};
    if (!tag.empty()) row->setTag(tag);
    return row;
}

void HistoryList::request(ApiForm form, std::function<void(bool, const std::string&)> handler) {
    APIManager* api = APIManager::getInstance();
    if (!api) return;
    // If one tab's request gets 1 and the next tab's gets 2, the late reply to the first finds 1
    // against 2 and is dropped. forgetRequests() uses the same counter.
    const unsigned mine = ++serial_;
    api->startRequest(std::move(form), life_.reply([this, mine, handler = std::move(handler)](
                                                       bool status, const std::string& reply) {
        if (mine == serial_) handler(status, reply);
    }));
}

std::optional<ApiReply> HistoryList::accepted(bool status, const std::string& reply,
                                              engine::GameObject* anchor, bool* refused) {
    // Lets a caller tell a refusal, which the player has already seen as a toast, from a reply
    // that never arrived or could not be read.
    if (refused) *refused = false;
    if (!status) return std::nullopt;
    auto parsed = ApiReply::parse(reply);
    if (!parsed) return std::nullopt;
    if (!parsed->ok()) {
        GameConstantData::showToast(anchor, parsed->message);
        if (refused) *refused = true;
        return std::nullopt;
    }
    return parsed;
}

void HistoryList::turnSpinner(float degrees) {
    if (screen::isShown(spinner)) screen::turn(spinner, degrees);
}

std::string templateField(const engine::Behaviour& controller, const char* name,
                          const char* fallback) {
    const nlohmann::json& v = controller.field(name);
    return v.is_string() ? v.get<std::string>() : fallback;
}
