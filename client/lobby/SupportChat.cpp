/*
 * Builds the click-to-chat address in two steps: the number is stripped to bare digits or refused,
 * then it is appended to the configured base address.
 */
#include "lobby/SupportChat.h"

#include <cctype>

#include "platform/HttpClient.h"
#include "platform/Settings.h"

namespace {
constexpr const char* kDefaultChatAddress = "https://api.whatsapp.com/";
}

std::optional<std::string> supportChatAddress(const std::string& number) {
    std::string digits = number;
    while (!digits.empty() && digits.front() == ' ') digits.erase(digits.begin());
    while (!digits.empty() && digits.back() == ' ') digits.pop_back();
    // The spaces are gone by now, so a plus behind them is found too. Only one is removed; a
    // second one fails the digit test below.
    if (!digits.empty() && digits.front() == '+') digits.erase(digits.begin());
    if (digits.empty() || digits.size() > 20) return std::nullopt;
    // The unsigned type matters: std::isdigit is undefined for negative char values.
    for (unsigned char c : digits)
        if (!std::isdigit(c)) return std::nullopt;
    std::string base = engine::Settings::global().get("whatsapp_chat_url", kDefaultChatAddress);
    // The setting can be present but empty; without this, base.back() below would be undefined.
    if (base.empty()) base = kDefaultChatAddress;
    if (base.back() != '/') base += '/';
    // Digits need no escaping; encoding keeps the address whole should the rule ever widen.
    return base + "send?phone=" + engine::HttpClient::encodeForm({{"", digits}}).substr(1);
}
