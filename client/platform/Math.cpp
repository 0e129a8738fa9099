/*
 * Computes vector length, tests points against rectangles and converts colours to and from hex
 * text.
 */
#include "platform/Math.h"

#include <cmath>
#include <cstdio>

namespace engine {

float Vec2::length() const {
    return std::sqrt(x * x + y * y);
}

// Edges count as inside: centre 10 and size 4 cover 8 to 12 inclusive.
bool Rect::contains(Vec2 p) const {
    return p.x >= center.x - size.x / 2 && p.x <= center.x + size.x / 2 &&
           p.y >= center.y - size.y / 2 && p.y <= center.y + size.y / 2;
}

Color Color::parse(const std::string& text) {
    Color c;
    if (text.size() != 7 && text.size() != 9) return c;
    if (text[0] != '#') return c;
    // Alpha stays 255 for the short form: #80FF00 gives 128, 255, 0, 255.
    unsigned v[4] = {255, 255, 255, 255};
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        unsigned byte = 0;
        if (std::sscanf(text.c_str() + 1 + i * 2, "%2x", &byte) != 1) return Color{};
        v[i] = byte;
    }
    return Color{std::uint8_t(v[0]), std::uint8_t(v[1]), std::uint8_t(v[2]), std::uint8_t(v[3])};
}

std::string Color::hex() const {
    // Holds # plus eight digits and the terminating null.
    char buf[10];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", r, g, b, a);
    return buf;
}

}  // namespace engine
