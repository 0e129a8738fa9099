// Anti-aliased shape textures (rounded boxes, discs, rings) made on demand in a colour and
// kept by pixel size and colour, so a steady screen makes none per frame and draws them
// without per-pixel tinting. White ones may be tinted when drawn (for colours that change
// every frame).
#pragma once

#include <SDL.h>

#include <map>
#include <tuple>

#include "platform/Math.h"

namespace engine::sdl {

class ShapeCache {
  public:
    explicit ShapeCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~ShapeCache();
    ShapeCache(const ShapeCache&) = delete;
    ShapeCache& operator=(const ShapeCache&) = delete;

    // A w×h box with corners of the given radius (pixels); radius 0 gives a plain box.
    SDL_Texture* roundedBox(int w, int h, int radius, Color colour = {});
    // A box outline of the given thickness.
    SDL_Texture* roundedOutline(int w, int h, int radius, int thickness, Color colour = {});
    SDL_Texture* disc(int diameter, Color colour = {}) {
        return roundedBox(diameter, diameter, diameter / 2, colour);
    }

  private:
    SDL_Texture* make(int w, int h, int radius, int thickness, Color colour);

    SDL_Renderer* renderer_;
    std::map<std::tuple<int, int, int, int, Uint32>, SDL_Texture*> textures_;
};

}  // namespace engine::sdl
