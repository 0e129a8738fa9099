// Sprite pictures already scaled to the size they are drawn at and tinted, for the
// software renderer: there, scaling and tinting a picture on every frame is most of the
// cost of a frame, while a steady screen draws the same sizes and colours again and again.
#pragma once

#include <SDL.h>

#include <string>
#include <unordered_map>

#include "platform/Math.h"
#include "platform/sdl/NineSlice.h"

namespace engine::sdl {

class ScaledCache {
  public:
    explicit ScaledCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~ScaledCache();
    ScaledCache(const ScaledCache&) = delete;
    ScaledCache& operator=(const ScaledCache&) = delete;

    // source scaled to w × h (keeping its border, drawn borderScale times its size) with
    // every pixel multiplied by tint; key names the source.
    SDL_Texture* get(const std::string& key, SDL_Surface* source, int w, int h, Color tint,
                     Border border = {}, float borderScale = 1);
    // Forgets pictures not drawn for a while, and all of them past a memory budget.
    void endFrame();

  private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        long lastUsed = 0;
        size_t bytes = 0;
    };
    SDL_Renderer* renderer_;
    std::unordered_map<std::string, Entry> entries_;
    size_t bytes_ = 0;
    long frame_ = 0;
};

// Multiplies every pixel of an ARGB8888 surface by a colour.
void tintSurface(SDL_Surface* surface, Color tint);

}  // namespace engine::sdl
