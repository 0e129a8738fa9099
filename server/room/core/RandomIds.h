// Random identifiers: room ids (typeable table codes) and secrets, from OpenSSL's CSPRNG.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelvora::room {

// Characters of room ids: no 0/O or 1/I, so a code read aloud or typed stays unambiguous.
inline constexpr std::string_view kRoomIdAlphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
inline constexpr std::size_t kRoomIdLength = 8;

std::string randomRoomId();
// `bytes` random bytes as lower-case hex.
std::string randomHex(std::size_t bytes);
// Upper-cases, drops spaces and dashes; nullopt unless the result is a well-formed room id.
std::optional<std::string> normaliseRoomId(std::string_view typed);

}  // namespace kelvora::room
