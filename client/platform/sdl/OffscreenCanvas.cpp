/*
 * Owns a memory surface, a software renderer that draws into it and a SceneRenderer on top, built
 * in that order. If a step fails, the constructor stores SDL's message and stops, and render and
 * savePng then do nothing because ready is false. saveScreenshot runs the whole sequence once with
 * a temporary canvas.
 */
#include "platform/sdl/OffscreenCanvas.h"

#include <SDL_image.h>

#include <filesystem>

#include "platform/Engine.h"

namespace engine::sdl {

OffscreenCanvas::OffscreenCanvas(Engine& engine, int width, int height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        error_ = SDL_GetError();
        return;
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        error_ = SDL_GetError();
        return;
    }
    scene_ = std::make_unique<SceneRenderer>(renderer_, engine);
}

OffscreenCanvas::~OffscreenCanvas() {
    // Reverse order of creation: the scene's cached textures belong to the renderer, and the
    // renderer draws into the surface.
    scene_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenCanvas::render() {
    if (!ready()) return;
    scene_->render();
    // Presenting carries out any drawing SDL still has queued, so the surface holds the finished
    // picture afterwards.
    SDL_RenderPresent(renderer_);
}

Uint32 OffscreenCanvas::pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
    // The pitch is in bytes and may include padding, so a row is pitch / 4 pixels long, not
    // necessarily w.
    return static_cast<const Uint32*>(surface_->pixels)[y * (surface_->pitch / 4) + x];
}

bool OffscreenCanvas::savePng(const std::string& path) {
    if (!ready()) return false;
    std::error_code ec;
    auto dir = std::filesystem::path(path).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    if (IMG_SavePNG(surface_, path.c_str()) != 0) {
        error_ = std::string("cannot write ") + path + ": " + IMG_GetError();
        return false;
    }
    return true;
}

bool saveScreenshot(Engine& engine, const std::string& path, std::string* error, int width,
                    int height) {
    OffscreenCanvas canvas(engine, width, height);
    canvas.render();
    // After a failed construction render has done nothing, and error still holds the constructor's
    // message.
    if (canvas.ready() && canvas.savePng(path)) return true;
    if (error) *error = canvas.error();
    return false;
}

}  // namespace engine::sdl
