/*
 * Turns SDL events into taps, list scrolling, typing and app focus or pause calls on the engine.
 * Mouse positions are first converted to canvas units with the view given by setView, which must
 * therefore be current. A press remembers its point and target; motion may turn it into a drag
 * that scrolls a list, and the release becomes a tap only if no drag began and the target is the
 * same.
 */
#include "platform/sdl/EventRouter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace engine::sdl {

namespace {
constexpr float kDragStart = 12;  // canvas units a press may move and still be a tap
constexpr float kWheelStep = 60;  // canvas units per wheel notch

// The topmost shown list whose rectangle holds the point.
GameObject* listAt(Engine& engine, Vec2 p) {
    GameObject* found = nullptr;
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        if (!o.activeSelf() || o.destroyPending()) return;
        // A later match replaces an earlier one, so a nested list wins over the one around it and
        // a later sibling over an earlier one.
        if (o.list() && o.worldRect().contains(p)) found = &o;
        for (auto& c : o.children()) walk(*c);
    };
    for (auto* r : engine.roots()) walk(*r);
    return found;
}

// Three rows of 100 with padding 10 and spacing 5 give 20 + 300 + 10 = 330. Hidden rows and rows
// about to be destroyed take no space, and an empty list is just its padding.
float contentHeight(const GameObject& list) {
    const ListLayout& l = *list.list();
    float h = l.padding * 2;
    int n = 0;
    for (auto& c : list.children()) {
        if (!c->activeSelf() || c->destroyPending()) continue;
        h += c->transform.size.y * c->transform.scale.y;
        ++n;
    }
    return h + std::max(0, n - 1) * l.spacing;
}
}  // namespace

Vec2 EventRouter::canvasPoint(int x, int y) const {
    return view_.toCanvas({x * pixelsPerUnit_, y * pixelsPerUnit_});
}

GameObject* EventRouter::tapTarget(Vec2 p) const {
    Vec2 canvas = engine_.canvasSize();
    // Points on the bars beside the canvas hit nothing.
    if (p.x < 0 || p.y < 0 || p.x > canvas.x || p.y > canvas.y) return nullptr;
    GameObject* hit = engine_.input().hitTest(p);
    // Rows scrolled out of a list are not drawn, so they take no taps.
    for (GameObject* a = hit ? hit->parent() : nullptr; a; a = a->parent())
        if (a->list() && !a->worldRect().contains(p)) return nullptr;
    return hit;
}

// The result tells whether a list lies at the point, not whether it moved, so drag can ask with a
// dy of 0.
bool EventRouter::scrollAt(Vec2 p, float dy) {
    GameObject* list = listAt(engine_, p);
    if (!list) return false;
    // Content of 330 in a list 200 high can scroll by 130; content that fits leaves 0 and pins the
    // list to its top.
    float room = std::max(0.0f, contentHeight(*list) - list->transform.size.y);
    float& scroll = list->list()->scroll;
    scroll = std::clamp(scroll + dy, 0.0f, room);
    return true;
}

bool EventRouter::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            engine_.quit();
            return false;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) press(canvasPoint(e.button.x, e.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) release(canvasPoint(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (down_) drag(canvasPoint(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEWHEEL: {
            // Falls back to whole notches when the precise value is 0.
            float notches = e.wheel.preciseY != 0 ? e.wheel.preciseY : float(e.wheel.y);
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            // SDL counts a turn away from the user as positive, while a growing scroll moves down
            // the list, hence the minus: one notch up is -60.
            scrollAt(canvasPoint(e.wheel.mouseX, e.wheel.mouseY), -notches * kWheelStep);
            break;
        }
        case SDL_TEXTINPUT:
            if (engine_.textEntry().visible()) engine_.textEntry().type(e.text.text);
            break;
        case SDL_KEYDOWN:
            key(e.key);
            break;
        case SDL_WINDOWEVENT:
            window(e.window);
            break;
        default:
            break;
    }
    return true;
}

void EventRouter::press(Vec2 p) {
    down_ = true;
    dragging_ = false;
    downAt_ = lastAt_ = p;
    downTarget_ = tapTarget(p);
}

void EventRouter::drag(Vec2 p) {
    // A vertical move of exactly 12 units can still be a tap; beyond that a drag begins, provided
    // a list lies under the press. Without one, the release may still count as a tap.
    if (!dragging_ && std::abs(p.y - downAt_.y) > kDragStart) dragging_ = scrollAt(downAt_, 0);
    // The starting point selects the list, so the same spot keeps scrolling when the pointer
    // leaves it. Moving up by 5 adds 5 to the scroll.
    if (dragging_) scrollAt(downAt_, lastAt_.y - p.y);
    lastAt_ = p;
}

void EventRouter::release(Vec2 p) {
    // A release whose press did not come through here is ignored.
    if (!down_) return;
    down_ = false;
    if (dragging_) return;
    GameObject* target = tapTarget(p);
    // A click is a press and a release on the same object, as a tap on a phone.
    if (!target || target != downTarget_) return;
    TextEntry& entry = engine_.textEntry();
    // A tap elsewhere finishes the open text entry first, so its text is settled before the tapped
    // object reacts.
    if (entry.visible() && entry.target() && entry.target() != target) entry.done();
    engine_.input().tap(target);
}

void EventRouter::key(const SDL_KeyboardEvent& k) {
    TextEntry& entry = engine_.textEntry();
    switch (k.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            // Holding the key goes back once. Enter ignores repeats as well, while backspace goes
            // on deleting.
            if (!k.repeat) engine_.input().pressBack();
            break;
        case SDLK_BACKSPACE:
            if (entry.visible()) entry.backspace();
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (entry.visible() && !k.repeat) entry.done();
            break;
        case SDLK_v:
            // A plain v needs nothing here, since typed characters arrive as SDL_TEXTINPUT.
            if ((k.keysym.mod & KMOD_CTRL) && entry.visible() && SDL_HasClipboardText()) {
                char* text = SDL_GetClipboardText();
                if (text) entry.type(text);
                // SDL hands over a copy of the clipboard that must be released with SDL_free.
                SDL_free(text);
            }
            break;
        default:
            break;
    }
}

void EventRouter::window(const SDL_WindowEvent& w) {
    switch (w.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            engine_.setAppFocus(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            engine_.setAppFocus(false);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // paused_ keeps pause and resume in pairs: a repeated minimize, or a restore followed
            // by a show, reaches the engine once.
            if (!paused_) engine_.setAppPause(paused_ = true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            if (paused_) engine_.setAppPause(paused_ = false);
            break;
        default:
            break;
    }
}

void EventRouter::syncTextInput() {
    bool want = engine_.textEntry().visible();
    // Called on every draw, so SDL is told only when the visibility has changed.
    if (want == textInputOn_) return;
    textInputOn_ = want;
    if (want)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

}  // namespace engine::sdl
