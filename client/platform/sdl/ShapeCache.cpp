/*
 * Draws rounded boxes and outlines pixel by pixel into a surface, uploads them as textures and
 * keeps those in a map. Both public shapes go through make, where thickness 0 stands for a filled
 * box. A returned texture belongs to the cache and may be destroyed by a later request for a new
 * shape.
 */
#include "platform/sdl/ShapeCache.h"

#include <algorithm>
#include <cmath>

namespace engine::sdl {

namespace {
// Signed distance from a pixel centre to the edge of a rounded box (negative inside).
float boxDistance(float px, float py, float w, float h, float r) {
    // For a 100×40 box with radius 10, the pixel centre (99.5, 20.5) gives qx 9.5 and qy -9.5, so
    // the distance is -0.5, just inside. The corner pixel (99.5, 39.5) gives 9.5 twice, so about
    // 3.4, outside the arc.
    float qx = std::abs(px - w / 2) - (w / 2 - r);
    float qy = std::abs(py - h / 2) - (h / 2 - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
}  // namespace

ShapeCache::~ShapeCache() {
    // The renderer must still exist here, because SDL_DestroyRenderer frees its textures itself.
    for (auto& [key, tex] : textures_)
        if (tex) SDL_DestroyTexture(tex);
}

SDL_Texture* ShapeCache::roundedBox(int w, int h, int radius, Color colour) {
    return make(w, h, radius, 0, colour);
}

SDL_Texture* ShapeCache::roundedOutline(int w, int h, int radius, int thickness, Color colour) {
    return make(w, h, radius, std::max(1, thickness), colour);
}

SDL_Texture* ShapeCache::make(int w, int h, int radius, int thickness, Color colour) {
    w = std::clamp(w, 1, 4096);
    h = std::clamp(h, 1, 4096);
    // Clamping comes before the key is built, so radius 50 and radius 20 on a 100×40 box share one
    // texture.
    radius = std::clamp(radius, 0, std::min(w, h) / 2);
    Uint32 rgba =
        Uint32(colour.r) << 24 | Uint32(colour.g) << 16 | Uint32(colour.b) << 8 | colour.a;
    auto key = std::make_tuple(w, h, radius, thickness, rgba);
    if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    // A screen of steadily changing sizes (a tween) must not grow this without bound.
    if (textures_.size() > 512) {
        for (auto& [k, tex] : textures_) SDL_DestroyTexture(tex);
        textures_.clear();
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    auto* px = static_cast<Uint32*>(s->pixels);
    int pitch = s->pitch / 4;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float d = boxDistance(x + 0.5f, y + 0.5f, float(w), float(h), float(radius));
            float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
            // The second ramp cuts away the inside. With thickness 2, distances -0.5 and -1.5 stay
            // fully covered and -2.5 drops to 0.
            if (thickness > 0)
                cover = std::min(cover, std::clamp(d + thickness + 0.5f, 0.0f, 1.0f));
            Uint32 a = Uint32(cover * colour.a + 0.5f);
            px[y * pitch + x] =
                (a << 24) | Uint32(colour.r) << 16 | Uint32(colour.g) << 8 | colour.b;
        }
    }
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (tex) {
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    }
    textures_[key] = tex;
    return tex;
}

}  // namespace engine::sdl
