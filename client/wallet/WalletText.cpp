/*
 * Checks typed amounts and server ids character by character, and changes images and the pop-up
 * for the wallet screens.
 */
#include "wallet/WalletText.h"

#include <cctype>

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace wallet {

std::optional<std::int64_t> wholeCoins(const std::string& text) {
    size_t from = text.find_first_not_of(' ');
    if (from == std::string::npos) return std::nullopt;
    size_t to = text.find_last_not_of(' ');
    const std::string digits = text.substr(from, to - from + 1);
    // Twelve digits at most means 999999999999 at most, so the loop below cannot overflow an
    // int64_t.
    if (digits.empty() || digits.size() > 12) return std::nullopt;
    std::int64_t n = 0;
    // With " 150 " the blanks are gone by now and n goes 1, 15, 150; an inner blank, a sign or
    // "1e3" gives nothing.
    for (unsigned char c : digits) {
        if (!std::isdigit(c)) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

bool plainId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (unsigned char c : id)
        if (!std::isalnum(c) && c != '-' && c != '_') return false;
    return true;
}

void showSprite(engine::GameObject* object, const char* sprite) {
    if (!object) return;
    if (!object->image()) object->addImage();
    object->image()->sprite = sprite;
}

void hideToast(engine::Engine& engine) {
    if (engine::GameObject* popUp = engine.findWithTag("PopUp"); popUp && !popUp->longLived())
        popUp->setActive(false);
}

}  // namespace wallet
