// Turns SDL events into what the engine understands: a click is a tap on the object
// under the pointer (canvas point by hit-testing), a drag or the mouse wheel scrolls the
// list under the pointer, Escape is the back key, typed text, Backspace and Enter go to
// the text-entry service, window focus and minimising are the app focus and pause signals.
#pragma once

#include <SDL.h>

#include "platform/Math.h"
#include "platform/sdl/CanvasView.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace engine::sdl {

class EventRouter {
  public:
    explicit EventRouter(Engine& engine) : engine_(engine) {}

    // The canvas mapping of the output, and how many output pixels one window unit is
    // (more than 1 on high-density screens).
    void setView(const CanvasView& view, float pixelsPerUnit = 1) {
        view_ = view;
        pixelsPerUnit_ = pixelsPerUnit;
    }
    // Handles one event; false when it asks the app to close.
    bool handle(const SDL_Event& event);
    // Keeps SDL's text input on while the text-entry service is open.
    void syncTextInput();

    // The canvas point of a window position.
    Vec2 canvasPoint(int x, int y) const;
    // The object a tap at a canvas point reaches, or nullptr (also when the point lies
    // outside a scrolled list that holds the object).
    GameObject* tapTarget(Vec2 canvasPoint) const;
    // Scrolls the list under a canvas point by dy canvas units (positive: content moves up).
    bool scrollAt(Vec2 canvasPoint, float dy);

  private:
    void press(Vec2 point);
    void release(Vec2 point);
    void drag(Vec2 point);
    void key(const SDL_KeyboardEvent& k);
    void window(const SDL_WindowEvent& w);

    Engine& engine_;
    CanvasView view_;
    float pixelsPerUnit_ = 1;
    bool down_ = false;
    bool dragging_ = false;
    Vec2 downAt_, lastAt_;
    GameObject* downTarget_ = nullptr;
    bool paused_ = false;
    bool textInputOn_ = true;  // SDL starts with text input on
};

}  // namespace engine::sdl
