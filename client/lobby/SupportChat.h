// The support chat: WhatsApp's click-to-chat address for a support number.
#pragma once

#include <optional>
#include <string>

// The click-to-chat address (a setting, "whatsapp_chat_url") followed by "send?phone=" and
// the number. The number comes from the server or the settings, so only digits (after an
// optional leading "+") are accepted; anything else gives nothing.
std::optional<std::string> supportChatAddress(const std::string& number);

// Shown when there is no usable support number.
inline constexpr const char* kNoSupportNumber = "Support chat is not available right now.";
