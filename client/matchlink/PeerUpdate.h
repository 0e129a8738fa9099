// The binary peer update a room relays from another player: three 32-bit little-endian
// integers followed by the sender's player id in UTF-16LE.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PeerUpdate {
    std::string playerId;  // UTF-8
    std::array<int, 3> values{};

    // Nothing when the bytes are too short or the id is broken UTF-16; the id is the
    // (length - 12) / 2 whole code units after the integers.
    static std::optional<PeerUpdate> decode(const std::vector<std::uint8_t>& bytes);
    // The 12 bytes a player sends.
    static std::vector<std::uint8_t> encodeValues(const std::array<int, 3>& values);
};
