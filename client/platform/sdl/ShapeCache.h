// White, anti-aliased shape textures (rounded boxes, discs, rings) made on demand and
// tinted when drawn; kept by pixel size so a steady screen makes none per frame.
#pragma once

#include <SDL.h>

#include <map>
#include <tuple>

namespace engine::sdl {

class ShapeCache {
public:
    explicit ShapeCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~ShapeCache();
    ShapeCache(const ShapeCache&) = delete;
    ShapeCache& operator=(const ShapeCache&) = delete;

    // A w×h box with corners of the given radius (pixels); radius 0 gives a plain box.
    SDL_Texture* roundedBox(int w, int h, int radius);
    // A box outline of the given thickness.
    SDL_Texture* roundedOutline(int w, int h, int radius, int thickness);
    SDL_Texture* disc(int diameter) { return roundedBox(diameter, diameter, diameter / 2); }

private:
    SDL_Texture* make(int w, int h, int radius, int thickness);

    SDL_Renderer* renderer_;
    std::map<std::tuple<int, int, int, int>, SDL_Texture*> textures_;
};

}  // namespace engine::sdl
