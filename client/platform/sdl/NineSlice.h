// Pictures that stretch without distorting their corners: a border (in source pixels)
// stays at its own size (times the canvas scale) and only the middle stretches. A sprite
// gets one from a "<sprite>.slice" file beside its PNG holding "left top right bottom".
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

namespace engine::sdl {

struct Border {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool any() const { return left || top || right || bottom; }
    bool operator==(const Border&) const = default;
};

// Reads a .slice file; no border when it is absent or unreadable.
Border readBorder(const std::string& file);

struct SlicePiece {
    SDL_Rect src;
    SDL_FRect dst;
};

// The pieces that draw a sw × sh picture with the given border into dst; borders are drawn
// borderScale times their source size, shrunk where dst is too small to hold them.
std::vector<SlicePiece> slicePieces(int sw, int sh, Border border, SDL_FRect dst,
                                    float borderScale);

}  // namespace engine::sdl
