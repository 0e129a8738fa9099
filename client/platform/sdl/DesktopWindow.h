// The desktop window: a resizable phone-shaped window with a renderer, the scene
// renderer and the event router. The app's loop calls pollEvents, runs a frame, then draw.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/sdl/EventRouter.h"
#include "platform/sdl/SceneRenderer.h"

namespace engine {
class Engine;
}

namespace engine::sdl {

class DesktopWindow {
  public:
    // A portrait window of about width × height, smaller on a small display.
    DesktopWindow(Engine& engine, const std::string& title, int width, int height);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    bool ready() const { return scene_ != nullptr; }
    const std::string& error() const { return error_; }
    // Whether presenting waits for the display's refresh (else the loop must pace itself).
    bool vsync() const { return vsync_; }
    // Handles every waiting event; false once the window was closed.
    bool pollEvents();
    void draw();
    EventRouter& router() { return router_; }

  private:
    void updateView();
    void updateCursor();

    Engine& engine_;
    EventRouter router_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SceneRenderer> scene_;
    std::string error_;
    bool vsync_ = false;
    SDL_Cursor* arrow_ = nullptr;
    SDL_Cursor* hand_ = nullptr;
    bool handShown_ = false;
};

}  // namespace engine::sdl
