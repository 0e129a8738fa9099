/*
 * Turns a relayed peer update into three integers and a UTF-8 id, and builds the integer part that
 * a player sends. decode checks the length, assembles the integers byte by byte, then walks the
 * UTF-16 units and hands each complete code point to appendUtf8. encodeValues writes the same byte
 * order but no id.
 */
#include "matchlink/PeerUpdate.h"

namespace {

// Does no checking of its own: it relies on decode to pass a code point up to 0x10FFFF that is not
// a lone surrogate.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::optional<PeerUpdate> PeerUpdate::decode(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 12) return std::nullopt;
    PeerUpdate u;
    for (int i = 0; i < 3; ++i) {
        std::uint32_t v = 0;
        // Takes the highest byte first, so 2C 01 00 00 becomes 0x12C, which is 300, whatever the
        // byte order of the host.
        for (int b = 3; b >= 0; --b) v = (v << 8) | bytes[i * 4 + b];
        u.values[i] = static_cast<int>(v);
    }
    // Whole code units only: a stray last byte is not part of the id.
    const std::size_t units = (bytes.size() - 12) / 2;
    auto unit = [&](std::size_t i) -> char16_t {
        return static_cast<char16_t>(bytes[12 + 2 * i] | (bytes[13 + 2 * i] << 8));
    };
    for (std::size_t i = 0; i < units; ++i) {
        char16_t w = unit(i);
        if (w >= 0xD800 && w <= 0xDBFF) {
            if (i + 1 >= units) return std::nullopt;
            char16_t low = unit(++i);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // For example, the pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            appendUtf8(u.playerId, 0x10000 + ((char32_t(w) - 0xD800) << 10) + (low - 0xDC00));
        } else if (w >= 0xDC00 && w <= 0xDFFF) {
            return std::nullopt;
        } else {
            appendUtf8(u.playerId, w);
        }
    }
    return u;
}

std::vector<std::uint8_t> PeerUpdate::encodeValues(const std::array<int, 3>& values) {
    std::vector<std::uint8_t> out;
    for (int v : values) {
        // The unsigned copy keeps the bit pattern, so -1 goes out as FF FF FF FF and decode turns
        // it back into -1.
        auto u = static_cast<std::uint32_t>(v);
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(u >> (8 * b)));
    }
    return out;
}
