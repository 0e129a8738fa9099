#include "DesktopWindow.h"

#include "Engine.h"

namespace engine::sdl {

DesktopWindow::DesktopWindow(Engine& engine, const std::string& title, int width, int height)
    : engine_(engine), router_(engine) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error_ = SDL_GetError();
        return;
    }
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        error_ = SDL_GetError();
        return;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0)
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    scene_ = std::make_unique<SceneRenderer>(renderer_, engine_);
    updateView();
}

DesktopWindow::~DesktopWindow() {
    scene_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

void DesktopWindow::updateView() {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    CanvasView view = scene_->view();
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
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
        if (!router_.handle(e)) open = false;
    }
    return open && !engine_.quitRequested();
}

void DesktopWindow::draw() {
    if (!ready()) return;
    router_.syncTextInput();
    scene_->render();
    SDL_RenderPresent(renderer_);
}

}  // namespace engine::sdl
