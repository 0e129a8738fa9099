#include "core/RandomIds.h"

#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace kelvora::room {
namespace {

void fill(unsigned char* out, std::size_t n) {
    if (RAND_bytes(out, static_cast<int>(n)) != 1) throw std::runtime_error("no random bytes");
}

}  // namespace

std::string randomRoomId() {
    // 32 symbols: each byte's low five bits pick one without bias.
    static_assert(kRoomIdAlphabet.size() == 32);
    std::array<unsigned char, kRoomIdLength> bytes{};
    fill(bytes.data(), bytes.size());
    std::string id;
    for (unsigned char b : bytes) id += kRoomIdAlphabet[b & 31u];
    return id;
}

std::string randomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    fill(reinterpret_cast<unsigned char*>(raw.data()), bytes);
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::optional<std::string> normaliseRoomId(std::string_view typed) {
    std::string id;
    for (char c : typed) {
        if (c == ' ' || c == '-') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (kRoomIdAlphabet.find(c) == std::string_view::npos) return std::nullopt;
        id += c;
        if (id.size() > kRoomIdLength) return std::nullopt;
    }
    if (id.size() != kRoomIdLength) return std::nullopt;
    return id;
}

}  // namespace kelvora::room
