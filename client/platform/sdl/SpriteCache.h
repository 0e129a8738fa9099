// Sprite textures by resource path, loaded from PNG once per renderer and kept.
#pragma once

#include <SDL.h>

#include <string>
#include <unordered_map>

#include "platform/sdl/NineSlice.h"

namespace engine {
class Resources;
class DebugLog;
}  // namespace engine

namespace engine::sdl {

// Loads and keeps the textures of sprite paths. A path with no picture is logged once and
// looked for again now and then: downloaded pictures appear while the app runs.
class SpriteCache {
  public:
    SpriteCache(SDL_Renderer* renderer, const Resources& resources, DebugLog& log);
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // The texture of a sprite path, or nullptr when it has no picture.
    SDL_Texture* get(const std::string& path);
    // Its pixels (ARGB8888), or nullptr.
    SDL_Surface* surface(const std::string& path);
    // The part that must not stretch (none for most sprites).
    Border border(const std::string& path);
    size_t size() const { return sprites_.size(); }

  private:
    SDL_Renderer* renderer_;
    const Resources& resources_;
    DebugLog& log_;
    struct Sprite {
        SDL_Texture* texture = nullptr;  // nullptr: known missing
        SDL_Surface* surface = nullptr;
        Border border;
        Uint64 missingSince = 0;  // when a path with no picture was last looked for
    };
    const Sprite& load(const std::string& path);
    std::unordered_map<std::string, Sprite> sprites_;
};

}  // namespace engine::sdl
