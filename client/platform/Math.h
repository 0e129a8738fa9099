// Small value types shared by the engine: 2-D vectors, rectangles and colours.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

// A point or a size in canvas units (y grows downwards).
struct Vec2 {
    float x = 0;
    float y = 0;

    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float k) const { return {x * k, y * k}; }
    Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
    bool operator==(const Vec2&) const = default;
    float length() const;
};

// An axis-aligned rectangle given by its centre and size.
struct Rect {
    Vec2 center;
    Vec2 size;
    bool contains(Vec2 p) const;
};

// An RGBA colour, 0-255 per channel.
struct Color {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Color&) const = default;

    // Parses "#RRGGBB" or "#RRGGBBAA"; returns white for anything else.
    static Color parse(const std::string& text);
    std::string hex() const;
};

}  // namespace engine
