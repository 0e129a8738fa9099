// Draws the engine's scene graph with an SDL renderer: roots in order, children after
// their parents; images (sprite or colour block), fill bars, text labels wrapped to the
// object's width, input fields, toggles, highlights and particle bursts, on a portrait
// canvas fitted into the output with bars beside it.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/sdl/CanvasView.h"
#include "platform/sdl/ScaledCache.h"
#include "platform/sdl/ShapeCache.h"
#include "platform/sdl/SpriteCache.h"
#include "platform/sdl/TextCache.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace engine::sdl {

// What a text label draws: the text (a fitted one cut short), its pixel size, and the
// width it wraps at (0: one line).
struct TextLine {
    std::string text;
    int pixelSize = 0;
    int wrapWidth = 0;
};

class SceneRenderer {
  public:
    SceneRenderer(SDL_Renderer* renderer, Engine& engine);

    // Draws one picture of the current state into the renderer's target (no present).
    void render();
    // The canvas mapping for the renderer's current output size.
    CanvasView view() const;
    SDL_Renderer* sdl() const { return renderer_; }
    SpriteCache& sprites() { return sprites_; }
    TextCache& texts() { return texts_; }
    // What the label of `obj` draws at the current output size.
    TextLine lineOf(const GameObject& obj);

  private:
    struct Box {
        SDL_FRect rect;  // output pixels
        float angle;     // degrees clockwise
    };
    void drawObject(GameObject& obj, float parentAngle);
    void drawImage(GameObject& obj, const Box& box);
    void drawSprite(const std::string& path, SDL_Texture* tex, const Box& box, float fill,
                    Color tint);
    void drawText(GameObject& obj, const Box& box);
    TextLine lineOf(const Text& t, float boxWidth);
    void drawInput(GameObject& obj, const Box& box);
    void drawToggle(GameObject& obj, const Box& box);
    void drawHighlight(const Box& box);
    void drawParticles(GameObject& obj, const Box& box);
    void drawKeyboardStrip();
    void fillBox(const SDL_FRect& r, float angle, Color c, float radius);
    void copy(SDL_Texture* tex, const SDL_Rect* src, const SDL_FRect& dst, float angle,
              const SDL_FPoint* centre, Color tint);
    void pushClip(const SDL_FRect& r);
    void popClip();

    SDL_Renderer* renderer_;
    Engine& engine_;
    SpriteCache sprites_;
    ShapeCache shapes_;
    TextCache texts_;
    ScaledCache scaled_;
    bool software_ = false;  // no GPU: scale and tint pictures once, not every frame
    CanvasView view_;
    std::vector<SDL_Rect> clips_;
};

// Text as a password field shows it: one dot per character.
std::string maskedText(const std::string& text);

}  // namespace engine::sdl
