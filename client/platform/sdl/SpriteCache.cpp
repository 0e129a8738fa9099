/*
 * Loads a sprite's texture, pixels and border together, and serves all three getters from one map
 * through load. An entry with a texture is kept until destruction; one without is looked for again
 * after a second.
 */
#include "platform/sdl/SpriteCache.h"

#include <SDL_image.h>

#include "platform/DebugLog.h"
#include "platform/Resources.h"

namespace engine::sdl {

SpriteCache::SpriteCache(SDL_Renderer* renderer, const Resources& resources, DebugLog& log)
    : renderer_(renderer), resources_(resources), log_(log) {}

SpriteCache::~SpriteCache() {
    for (auto& [path, s] : sprites_) {
        if (s.texture) SDL_DestroyTexture(s.texture);
        if (s.surface) SDL_FreeSurface(s.surface);
    }
}

SDL_Texture* SpriteCache::get(const std::string& path) {
    return load(path).texture;
}

SDL_Surface* SpriteCache::surface(const std::string& path) {
    return load(path).surface;
}

Border SpriteCache::border(const std::string& path) {
    return load(path).border;
}

const SpriteCache::Sprite& SpriteCache::load(const std::string& path) {
    bool seenBefore = false;
    if (auto it = sprites_.find(path); it != sprites_.end()) {
        // A path found missing at tick 5000 is answered from the map up to 5999 and looked for
        // again from 6000. This spares the disk when a screen asks every frame.
        if (it->second.texture || SDL_GetTicks64() - it->second.missingSince < 1000)
            return it->second;
        seenBefore = true;
    }
    Sprite s;
    std::string file = resources_.spriteFile(path);
    SDL_Surface* loaded = file.empty() ? nullptr : IMG_Load(file.c_str());
    if (file.empty() && !seenBefore)
        log_.write("No sprite " + path);
    else if (!file.empty() && !loaded && !seenBefore)
        log_.write("Sprite " + path + " did not load: " + IMG_GetError());
    // Swaps the four characters of the extension, as in ".png", for ".slice".
    if (!file.empty()) s.border = readBorder(file.substr(0, file.size() - 4) + ".slice");
    if (loaded) {
        s.surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
    }
    if (s.surface) s.texture = SDL_CreateTextureFromSurface(renderer_, s.surface);
    if (s.texture) {
        SDL_SetTextureBlendMode(s.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(s.texture, SDL_ScaleModeLinear);
    } else {
        // Texture and pixels are kept both or neither, so get and surface agree on whether a
        // picture exists.
        if (s.surface) SDL_FreeSurface(s.surface);
        s.surface = nullptr;
        s.missingSince = SDL_GetTicks64();
    }
    // Overwriting an entry leaks nothing, since only one without texture and surface gets this
    // far. References into an unordered_map survive rehashing, so the returned one stays valid as
    // more sprites are added.
    return sprites_[path] = s;
}

}  // namespace engine::sdl
