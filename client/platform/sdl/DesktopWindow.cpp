/*
 * Owns the SDL window, renderer and cursors, and joins the scene renderer to the event router. The
 * constructor stops at the first failure and leaves the SDL message in error_; scene_ is created
 * last, so its presence marks a usable window. In each pass pollEvents refreshes the view mapping
 * before it routes events, and draw then renders and presents.
 */
#include "platform/sdl/DesktopWindow.h"

#include <SDL_image.h>

#include <algorithm>

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace engine::sdl {

DesktopWindow::DesktopWindow(Engine& engine, const std::string& title, int width, int height)
    : engine_(engine), router_(engine) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Rect usable;
    // With 1000 usable units, a 720 by 1280 window is cut to a height of 900 and a width of 720 *
    // 900 / 1280 = 506.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && height > usable.h * 9 / 10) {
        // Keep the phone's shape on a small screen.
        int h = usable.h * 9 / 10;
        width = std::max(1, width * h / height);
        height = h;
    }
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error_ = SDL_GetError();
        return;
    }
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Software drawing is the fallback where no accelerated renderer with vsync can be made.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        error_ = SDL_GetError();
        return;
    }
    std::string icon = engine_.resources().spriteFile("images/logo");
    if (SDL_Surface* pic = icon.empty() ? nullptr : IMG_Load(icon.c_str())) {
        SDL_SetWindowIcon(window_, pic);
        SDL_FreeSurface(pic);
    }
    arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    hand_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    SDL_RendererInfo info;
    // Vsync was only requested, and the fallback does not ask for it, so the flag is read from the
    // renderer actually obtained.
    if (SDL_GetRendererInfo(renderer_, &info) == 0)
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    scene_ = std::make_unique<SceneRenderer>(renderer_, engine_);
    updateView();
}

DesktopWindow::~DesktopWindow() {
    // The scene renderer draws with renderer_, so it has to go first; the renderer in turn goes
    // before its window.
    scene_.reset();
    if (arrow_) SDL_FreeCursor(arrow_);
    if (hand_) SDL_FreeCursor(hand_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

void DesktopWindow::updateView() {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    CanvasView view = scene_->view();
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // Mouse positions come in window units, and the ratio converts them: 1440 output pixels across
    // 720 units give 2.
    router_.setView(view, ww > 0 ? float(ow) / ww : 1);
}

bool DesktopWindow::pollEvents() {
    if (!ready()) return false;
    updateView();
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            updateView();
        // A quit does not end the loop; the events queued behind it are still handled.
        if (!router_.handle(e)) open = false;
    }
    updateCursor();
    return open && !engine_.quitRequested();
}

void DesktopWindow::updateCursor() {
    // A hand over what takes a tap, as a finger would find it.
    if (!arrow_ || !hand_ || !(SDL_GetWindowFlags(window_) & SDL_WINDOW_MOUSE_FOCUS)) return;
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    GameObject* t = router_.tapTarget(router_.canvasPoint(x, y));
    bool hand = t && ((t->button() && t->button()->interactable) ||
                      (t->toggle() && t->toggle()->interactable) ||
                      (t->input() && t->input()->interactable));
    // The cursor is set only when it changes, not on every poll.
    if (hand == handShown_) return;
    handShown_ = hand;
    SDL_SetCursor(hand ? hand_ : arrow_);
}

void DesktopWindow::draw() {
    if (!ready()) return;
    // Runs before rendering so that SDL's text input follows what the last frame did to the text
    // entry.
    router_.syncTextInput();
    scene_->render();
    SDL_RenderPresent(renderer_);
}

}  // namespace engine::sdl
