/*
 * Judges a chat text by its sender first, then by its tag, then by the player names inside it, and
 * refuses it at the first mismatch.
 */
#include "matchlink/TrustedSender.h"

#include <array>

#include "matchlink/MatchMessage.h"
#include "matchlink/MatchTags.h"
#include "platform/RoomClient.h"

bool acceptMatchText(const std::string& sender, const std::string& text) {
    if (sender == engine::kRoomServerSender) return true;
    auto m = MatchMessage::parse(text);
    if (!m) return true;
    if (!MatchTags::isClientTag(m->tag())) return false;
    // An absent field is no objection; a present one must equal the sender.
    for (std::string_view field : {MatchTags::PLAYER, MatchTags::PLAYER_ID, MatchTags::PLAYER_NAME})
        if (m->has(field) && m->textOr(field) != sender) return false;
    return true;
}
