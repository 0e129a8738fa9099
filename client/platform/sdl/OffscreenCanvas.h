// Renders the engine's scene into a picture in memory with SDL's software renderer, with
// no window and no display; saves it as PNG. Used for screenshots, tests and benchmarks.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/sdl/SceneRenderer.h"

namespace engine {
class Engine;
}

namespace engine::sdl {

class OffscreenCanvas {
  public:
    // A picture of width × height pixels (the canvas is fitted into it).
    OffscreenCanvas(Engine& engine, int width = 720, int height = 1280);
    ~OffscreenCanvas();
    OffscreenCanvas(const OffscreenCanvas&) = delete;
    OffscreenCanvas& operator=(const OffscreenCanvas&) = delete;

    bool ready() const { return renderer_ != nullptr; }
    const std::string& error() const { return error_; }
    void render();
    // The picture's pixels (ARGB8888).
    SDL_Surface* surface() const { return surface_; }
    Uint32 pixel(int x, int y) const;
    bool savePng(const std::string& path);
    SceneRenderer& scene() { return *scene_; }

  private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SceneRenderer> scene_;
    std::string error_;
};

// Renders one picture of the current scene and writes it as PNG; false with a message.
bool saveScreenshot(Engine& engine, const std::string& path, std::string* error = nullptr,
                    int width = 720, int height = 1280);

}  // namespace engine::sdl
