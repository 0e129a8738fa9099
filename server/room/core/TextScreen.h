// Screening of chat texts from clients: only the match messages clients send get through,
// with their identity fields set to the verified sender; server tags never do.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kelvora::room {

bool isClientTag(std::string_view tag);
bool isServerTag(std::string_view tag);

// Outcome of screening one text.
struct ScreenedText {
    bool accepted = false;
    std::string text;  // what may be passed on (re-serialised for match messages)
    std::string tag;   // empty for plain text
    std::optional<nlohmann::ordered_json> json;
};

ScreenedText screenClientText(std::string_view text, std::string_view verified_user);

}  // namespace kelvora::room
