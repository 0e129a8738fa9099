// Sprite textures by resource path, loaded from PNG once per renderer and kept.
#pragma once

#include <SDL.h>

#include <string>
#include <unordered_map>

namespace engine {
class Resources;
class DebugLog;
}

namespace engine::sdl {

// Loads and keeps the textures of sprite paths; a path with no picture is logged once.
class SpriteCache {
public:
    SpriteCache(SDL_Renderer* renderer, const Resources& resources, DebugLog& log);
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // The texture of a sprite path, or nullptr when it has no picture.
    SDL_Texture* get(const std::string& path);
    size_t size() const { return textures_.size(); }

private:
    SDL_Renderer* renderer_;
    const Resources& resources_;
    DebugLog& log_;
    std::unordered_map<std::string, SDL_Texture*> textures_;  // nullptr: known missing
};

}  // namespace engine::sdl
