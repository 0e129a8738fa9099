/*
 * Builds a picture in memory at its final size and colour, uploads it as a texture and keeps it
 * under a key made from everything requested. get either returns a stored texture and marks it as
 * used in this frame, or scales, tints and stores a new one. endFrame advances the frame counter
 * and is where old entries are destroyed, so a texture from get stays valid until the frame ends.
 */
#include "platform/sdl/ScaledCache.h"

#include <algorithm>
#include <cmath>

namespace engine::sdl {

namespace {
// A 720 by 1280 picture takes 3,686,400 bytes, so about 27 of them fit.
constexpr size_t kBudget = 96u << 20;  // bytes of scaled pictures kept
}

void tintSurface(SDL_Surface* surface, Color tint) {
    if (!surface || tint == Color{255, 255, 255, 255}) return;
    auto* px = static_cast<Uint32*>(surface->pixels);
    int pitch = surface->pitch / 4;
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x) {
            Uint32 p = px[y * pitch + x];
            // Adding 127 before dividing by 255 rounds to the nearest value, and a tint of 255
            // leaves a channel unchanged: (200 * 255 + 127) / 255 is 200.
            Uint32 a = ((p >> 24) * tint.a + 127) / 255,
                   r = (((p >> 16) & 255) * tint.r + 127) / 255,
                   g = (((p >> 8) & 255) * tint.g + 127) / 255,
                   b = ((p & 255) * tint.b + 127) / 255;
            px[y * pitch + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
}

ScaledCache::~ScaledCache() {
    for (auto& [key, e] : entries_)
        if (e.texture) SDL_DestroyTexture(e.texture);
}

SDL_Texture* ScaledCache::get(const std::string& source, SDL_Surface* src, int w, int h, Color tint,
                              Border border, float borderScale) {
    if (!src || w <= 0 || h <= 0 || w > 4096 || h > 4096) return nullptr;
    std::string key = source + '@' + std::to_string(w) + 'x' + std::to_string(h) + tint.hex();
    // Without a border the scale has no effect on the picture, so it stays out of the key and does
    // not cause duplicates. A scale of 1.5 adds "/1500".
    if (border.any()) key += '/' + std::to_string(int(borderScale * 1000));
    if (auto it = entries_.find(key); it != entries_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    // Copies alpha as it is; blending onto the empty surface would darken half-transparent pixels.
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    if (src->w == w && src->h == h) {
        SDL_BlitSurface(src, nullptr, out, nullptr);
    } else {
        for (auto& piece :
             slicePieces(src->w, src->h, border, {0, 0, float(w), float(h)}, borderScale)) {
            // Rounds the edges rather than the sizes, so two pieces that meet at 10.5 both use 11
            // and leave no gap.
            int x0 = int(std::lround(piece.dst.x)), y0 = int(std::lround(piece.dst.y));
            SDL_Rect d{x0, y0, int(std::lround(piece.dst.x + piece.dst.w)) - x0,
                       int(std::lround(piece.dst.y + piece.dst.h)) - y0};
            if (d.w > 0 && d.h > 0) SDL_SoftStretchLinear(src, &piece.src, out, &d);
        }
    }
    tintSurface(out, tint);
    // An opaque picture (a screen background) is copied, not blended: far cheaper.
    bool opaque = true;
    auto* px = static_cast<const Uint32*>(out->pixels);
    for (int y = 0; y < h && opaque; ++y)
        for (int x = 0; x < w && opaque; ++x) opaque = (px[y * (out->pitch / 4) + x] >> 24) == 255;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, out);
    SDL_FreeSurface(out);
    if (tex) SDL_SetTextureBlendMode(tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    size_t bytes = size_t(w) * h * 4;
    entries_[key] = {tex, frame_, bytes};
    bytes_ += bytes;
    return tex;
}

void ScaledCache::endFrame() {
    ++frame_;
    // Within the budget the sweep runs on every 60th frame. At frame 600 it drops what was last
    // used before frame 300.
    if (bytes_ <= kBudget && frame_ % 60 != 0) return;
    // Past the budget everything not drawn in this frame goes; otherwise what was not
    // drawn for five seconds.
    long keepSince = bytes_ > kBudget ? frame_ - 1 : frame_ - 300;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Past the budget keepSince is the number of the frame just finished, so pictures drawn in
        // it survive even if they alone exceed the budget.
        if (it->second.lastUsed < keepSince) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            bytes_ -= it->second.bytes;
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::sdl
