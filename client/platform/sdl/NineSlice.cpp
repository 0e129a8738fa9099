/*
 * Divides a picture into a three by three grid and pairs each source cell with its place in the
 * target. readBorder supplies the four source widths that slicePieces cuts along, and neither
 * function keeps any state.
 */
#include "platform/sdl/NineSlice.h"

#include <algorithm>
#include <fstream>

namespace engine::sdl {

Border readBorder(const std::string& file) {
    std::ifstream in(file);
    Border b;
    // One missing or malformed number drops the whole border, so a short file does not give a
    // lopsided one.
    if (!(in >> b.left >> b.top >> b.right >> b.bottom)) return {};
    if (b.left < 0 || b.top < 0 || b.right < 0 || b.bottom < 0) return {};
    return b;
}

std::vector<SlicePiece> slicePieces(int sw, int sh, Border border, SDL_FRect dst,
                                    float borderScale) {
    // A border wider than the picture cannot be honoured: fall back to one plain piece.
    if (border.left + border.right >= sw || border.top + border.bottom >= sh)
        return {{{0, 0, sw, sh}, dst}};
    int sx[4] = {0, border.left, sw - border.right, sw};
    int sy[4] = {0, border.top, sh - border.bottom, sh};
    float l = border.left * borderScale, r = border.right * borderScale;
    float t = border.top * borderScale, b = border.bottom * borderScale;
    // Both sides shrink by one factor: borders of 20 and 20 at scale 2 need 80, so in a width of
    // 60 k is 0.75, both get 30 and the middle column is empty.
    if (l + r > dst.w && l + r > 0) {
        float k = dst.w / (l + r);
        l *= k;
        r *= k;
    }
    if (t + b > dst.h && t + b > 0) {
        float k = dst.h / (t + b);
        t *= k;
        b *= k;
    }
    float dx[4] = {dst.x, dst.x + l, dst.x + dst.w - r, dst.x + dst.w};
    float dy[4] = {dst.y, dst.y + t, dst.y + dst.h - b, dst.y + dst.h};
    std::vector<SlicePiece> pieces;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            SDL_Rect s{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
            SDL_FRect d{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
            // Empty cells are dropped; with no border the middle cell alone remains and covers the
            // whole picture.
            if (s.w > 0 && s.h > 0 && d.w > 0 && d.h > 0) pieces.push_back({s, d});
        }
    return pieces;
}

}  // namespace engine::sdl
