#include "SpriteCache.h"

#include <SDL_image.h>

#include "DebugLog.h"
#include "Resources.h"

namespace engine::sdl {

SpriteCache::SpriteCache(SDL_Renderer* renderer, const Resources& resources, DebugLog& log)
    : renderer_(renderer), resources_(resources), log_(log) {}

SpriteCache::~SpriteCache() {
    for (auto& [path, tex] : textures_)
        if (tex) SDL_DestroyTexture(tex);
}

SDL_Texture* SpriteCache::get(const std::string& path) {
    if (auto it = textures_.find(path); it != textures_.end()) return it->second;
    SDL_Texture* tex = nullptr;
    std::string file = resources_.spriteFile(path);
    if (file.empty()) {
        log_.write("No sprite " + path);
    } else {
        tex = IMG_LoadTexture(renderer_, file.c_str());
        if (!tex) log_.write("Sprite " + path + " did not load: " + IMG_GetError());
        else {
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        }
    }
    textures_[path] = tex;
    return tex;
}

}  // namespace engine::sdl
