/*
 * Walks the object tree once per picture and turns it into texture copies and filled rectangles in
 * output pixels. render refreshes the view, clears the output and pushes the canvas as the
 * outermost clip; drawObject then recurses, giving the drawing methods a Box whose angle is summed
 * over the ancestors. Those methods fetch pictures from the sprite, shape, text and scaled caches
 * and hand them to copy. They share view_ and the clip stack, so view_ must be current before
 * anything is drawn and every pushClip needs its popClip.
 */
#include "platform/sdl/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace engine::sdl {

namespace {
constexpr Color kLetterbox{10, 13, 20, 255};
constexpr float kPi = 3.14159265f;
constexpr Color kWhite{255, 255, 255, 255};

Color scaled(Color c, float rgb, float alpha) {
    return {Uint8(c.r * rgb), Uint8(c.g * rgb), Uint8(c.b * rgb), Uint8(c.a * alpha)};
}

// A steady pseudo-random number in [0, 1) for particle i, so bursts do not flicker.
float jitter(int i) {
    // Unsigned multiplication wraps, so the overflow is well defined. The remainder gives steps of
    // a thousandth, from 0 to 0.999.
    unsigned h = unsigned(i) * 2654435761u;
    h ^= h >> 13;
    return float(h % 1000) / 1000.0f;
}

SDL_FRect centred(float cx, float cy, float w, float h) {
    return {cx - w / 2, cy - h / 2, w, h};
}
}  // namespace

std::string maskedText(const std::string& text) {
    std::string out;
    // UTF-8 continuation bytes start with the bits 10 and are skipped: a letter stored as C3 A9
    // gives one bullet, for the C3.
    for (unsigned char ch : text)
        if ((ch & 0xC0) != 0x80) out += "\xE2\x80\xA2";  // one bullet per code point
    return out;
}

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, Engine& engine)
    : renderer_(renderer),
      engine_(engine),
      sprites_(renderer, engine.resources(), engine.log()),
      shapes_(renderer),
      texts_(renderer, engine.resources().fontFile()),
      scaled_(renderer) {
    // Filled rectangles need this for translucent colours to mix with what lies below; textures
    // carry their own blend mode.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info;
    // If the query fails, software_ stays false and sprites are scaled and tinted by the renderer
    // at each draw.
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

CanvasView SceneRenderer::view() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return CanvasView(engine_.canvasSize(), w, h);
}

void SceneRenderer::render() {
    // Taken anew for every picture, so a resized output is picked up without any notification.
    view_ = view();
    // A clip left on the renderer would also cut the background fill below.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, kLetterbox.r, kLetterbox.g, kLetterbox.b, 255);
    SDL_RenderClear(renderer_);
    Vec2 o = view_.offset();
    Vec2 size = engine_.canvasSize() * view_.scale();
    SDL_FRect canvas{o.x, o.y, size.x, size.y};
    Color bg = engine_.background();
    SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
    SDL_RenderFillRectF(renderer_, &canvas);
    clips_.clear();
    // Every later clip is intersected with this one, which keeps objects that reach past the
    // canvas out of the bars.
    pushClip(canvas);
    for (GameObject* root : engine_.roots()) drawObject(*root, 0);
    drawKeyboardStrip();
    popClip();
    // Runs after the last draw and once per picture, because scaled_ counts frames here and may
    // destroy textures.
    texts_.endFrame();
    scaled_.endFrame();
}

// Returning early skips the children too, so hiding a parent hides its whole subtree. The order of
// the calls is the stacking order: the highlight lies behind the image, and the particles lie over
// the children.
void SceneRenderer::drawObject(GameObject& obj, float parentAngle) {
    if (!obj.activeSelf() || obj.destroyPending()) return;
    Rect r = obj.worldRect();
    Vec2 c = view_.toPixels(r.center);
    Vec2 s = r.size * view_.scale();
    Box box{centred(c.x, c.y, s.x, s.y), parentAngle + obj.transform.rotation};
    if (obj.highlight() && obj.highlight()->playing) drawHighlight(box);
    if (obj.image()) drawImage(obj, box);
    // An input field's Text serves as its style, so it is not drawn as a label as well.
    if (obj.input()) {
        drawInput(obj, box);
    } else if (obj.text()) {
        // A copy, because the toggle and the children still need the unshifted box. With a height
        // of 60 at scale 1 the shift is 44 + 12 = 56; the 44 must match the side computed in
        // drawToggle.
        Box label = box;
        if (obj.toggle()) {
            // A toggle's own label sits to the right of its box.
            float shift = std::min(box.rect.h, 44 * view_.scale()) + 12 * view_.scale();
            label.rect.x += shift;
            label.rect.w = std::max(0.0f, label.rect.w - shift);
        }
        drawText(obj, label);
    }
    if (obj.toggle()) drawToggle(obj, box);
    bool clip = obj.list() != nullptr;
    if (clip) pushClip(box.rect);
    for (auto& child : obj.children()) drawObject(*child, box.angle);
    // The list's clip ends before its own particles are drawn, so a burst may leave the list,
    // though not the clips of its ancestors.
    if (clip) popClip();
    if (obj.particles() && obj.particles()->playing) drawParticles(obj, box);
}

void SceneRenderer::drawImage(GameObject& obj, const Box& box) {
    const Image& im = *obj.image();
    Color tint = im.color;
    // A disabled button is dimmed and made more transparent: an alpha of 255 becomes 153.
    if (obj.button() && !obj.button()->interactable) tint = scaled(tint, 0.7f, 0.6f);
    if (tint.a == 0) return;
    float fill = std::clamp(im.fillAmount, 0.0f, 1.0f);
    if (fill <= 0) return;
    SDL_FRect dst = box.rect;
    // The bar keeps its left edge and gives up width on the right.
    dst.w *= fill;
    // With no sprite name, or none that loads, the object is drawn as a block of its colour.
    SDL_Texture* tex = im.sprite.empty() ? nullptr : sprites_.get(im.sprite);
    if (tex) {
        drawSprite(im.sprite, tex, box, fill, tint);
        return;
    }
    float radius = 0;
    // The corner is at most a quarter of the shorter side: a box of 200 by 60 at scale 1 gets 15
    // instead of 24.
    if (im.rounded) radius = std::min(24 * view_.scale(), std::min(box.rect.w, box.rect.h) * 0.25f);
    if (fill < 1 && radius == 0 && box.angle == 0) {
        SDL_SetRenderDrawColor(renderer_, tint.r, tint.g, tint.b, tint.a);
        SDL_RenderFillRectF(renderer_, &dst);
        return;
    }
    fillBox(dst, box.angle, tint, radius);
}

// Draws a sprite in one of two ways. With a software renderer it takes a picture already scaled
// and tinted from scaled_; otherwise, or when scaled_ returns null (a rounded size of 0 or above
// 4096, for example), it copies the slices from the sprite texture. A partial fill cuts the
// picture off instead of squeezing it.
void SceneRenderer::drawSprite(const std::string& path, SDL_Texture* tex, const Box& box,
                               float fill, Color tint) {
    Border border = sprites_.border(path);
    float borderScale = view_.scale();
    if (software_) {
        // Drawn at whole pixels so the prepared picture is copied (or only turned), never scaled.
        int x = int(std::lround(box.rect.x)), y = int(std::lround(box.rect.y));
        int w = int(std::lround(box.rect.x + box.rect.w)) - x,
            h = int(std::lround(box.rect.y + box.rect.h)) - y;
        if (SDL_Texture* ready =
                scaled_.get(path, sprites_.surface(path), w, h, tint, border, borderScale)) {
            // A fill above zero shows at least one column: a width of 100 at 0.004 rounds to 0 and
            // is raised to 1.
            int fw = std::max(1, int(std::lround(w * fill)));
            SDL_Rect src{0, 0, fw, h};
            SDL_FRect out{float(x), float(y), float(fw), float(h)};
            // The centre of the full width, not of the filled part, so a turned bar does not shift
            // as it fills.
            SDL_FPoint mid{w / 2.0f, h / 2.0f};
            // The tint is already in the pixels, so white keeps it from being applied twice.
            copy(ready, &src, out, box.angle, &mid, kWhite);
            return;
        }
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    bool clip = fill < 1;
    if (clip) pushClip({box.rect.x, box.rect.y, box.rect.w * fill, box.rect.h});
    float cx = box.rect.x + box.rect.w / 2, cy = box.rect.y + box.rect.h / 2;
    for (auto& piece : slicePieces(tw, th, border, box.rect, borderScale)) {
        // Every piece turns about the centre of the whole picture.
        SDL_FPoint centre{cx - piece.dst.x, cy - piece.dst.y};
        copy(tex, &piece.src, piece.dst, box.angle, &centre, tint);
    }
    if (clip) popClip();
}

// Without fit the value stays whole and wraps at the box width. With fit, fitLine has already
// matched text and size to that width, so the result asks for a single line. A box squeezed to
// nothing gives width 0, which also means one line.
TextLine SceneRenderer::lineOf(const Text& t, float boxWidth) {
    const int px = int(std::lround(t.fontSize * view_.scale()));
    const int width = std::max(0, int(boxWidth));
    if (!t.fit) return {t.value, px, width};
    FittedLine line =
        texts_.fitLine(t.value, px, int(std::floor(px * Text::kFitSmallest)), t.bold, width);
    return {std::move(line.text), line.pixelSize, 0};
}

// Refreshes view_ itself, so it can be called before the first render or after a resize.
TextLine SceneRenderer::lineOf(const GameObject& obj) {
    view_ = view();
    if (!obj.text()) return {};
    return lineOf(*obj.text(), obj.worldRect().size.x * view_.scale());
}

void SceneRenderer::drawText(GameObject& obj, const Box& box) {
    const Text& t = *obj.text();
    if (t.value.empty() || t.color.a == 0) return;
    const TextLine line = lineOf(t, box.rect.w);
    TextPicture pic =
        texts_.get(line.text, line.pixelSize, t.bold, line.wrapWidth, t.align, t.color);
    if (!pic.texture) return;
    // Left and right alignment pin the picture to that edge of the box; otherwise it is centred,
    // and a picture wider than the box sticks out equally on both sides.
    float x = t.align == TextAlign::Left    ? box.rect.x
              : t.align == TextAlign::Right ? box.rect.x + box.rect.w - pic.width
                                            : box.rect.x + (box.rect.w - pic.width) / 2;
    SDL_FRect dst{x, box.rect.y + (box.rect.h - pic.height) / 2, float(pic.width),
                  float(pic.height)};
    // The turning point is the centre of the box, measured from the picture's corner. For a
    // left-aligned picture 40 wide in a box 100 wide it is x = 50, outside the picture, so the
    // label turns together with its box.
    SDL_FPoint centre{box.rect.x + box.rect.w / 2 - dst.x, box.rect.y + box.rect.h / 2 - dst.y};
    copy(pic.texture, nullptr, dst, box.angle, &centre, kWhite);
}

void SceneRenderer::drawInput(GameObject& obj, const Box& box) {
    const InputField& f = *obj.input();
    const Text* style = obj.text();
    // In canvas units. Without a style, a field 50 high gets 22.5, and from a height of about 62
    // the limit of 28 applies.
    float size = style ? style->fontSize : std::min(28.0f, obj.transform.size.y * 0.45f);
    Color colour = style ? style->color : Color{34, 34, 34, 255};
    bool editing = engine_.textEntry().visible() && engine_.textEntry().target() == &obj;
    // During editing the text lives in the text-entry service, so the field's own text is not used
    // for drawing until editing ends.
    const std::string& value = editing ? engine_.textEntry().text() : f.text;
    std::string shown = f.kind == TextKind::Password ? maskedText(value) : value;
    // The placeholder is chosen after masking, so a password field shows it as readable text, at
    // half the alpha.
    if (shown.empty()) {
        shown = f.placeholder;
        colour.a = Uint8(colour.a / 2);
    }
    float pad = 16 * view_.scale();
    SDL_FRect inner{box.rect.x + pad, box.rect.y, std::max(0.0f, box.rect.w - 2 * pad), box.rect.h};
    // Keeps long text inside the padding. Nothing between here and popClip may return early.
    pushClip(inner);
    float caretX = inner.x;
    TextPicture pic = texts_.get(shown, int(std::lround(size * view_.scale())),
                                 style && style->bold, 0, TextAlign::Left, colour);
    if (pic.texture) {
        // A text wider than the field shows its end, where typing happens.
        float x = inner.x + std::min(0.0f, inner.w - pic.width);
        SDL_FRect dst{x, inner.y + (inner.h - pic.height) / 2, float(pic.width), float(pic.height)};
        copy(pic.texture, nullptr, dst, 0, nullptr, kWhite);
        // A placeholder leaves the caret at the left edge, because value is still empty.
        if (!value.empty()) caretX = x + pic.width;
    }
    // The caret shows for the first 0.6 of each unit of engine time.
    if (editing && std::fmod(engine_.time(), 1.0) < 0.6) {
        float h = size * view_.scale() * 1.1f;
        SDL_FRect caret{caretX + 1, inner.y + (inner.h - h) / 2, std::max(2.0f, view_.scale() * 2),
                        h};
        Color c = style ? style->color : Color{34, 34, 34, 255};
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
        SDL_RenderFillRectF(renderer_, &caret);
    }
    popClip();
}

void SceneRenderer::drawToggle(GameObject& obj, const Box& box) {
    const Toggle& t = *obj.toggle();
    // The square is limited to 44 canvas units and centred vertically, so a tall row does not get
    // a huge box.
    float side = std::min(box.rect.h, 44 * view_.scale());
    SDL_FRect outer{box.rect.x, box.rect.y + (box.rect.h - side) / 2, side, side};
    float radius = side * 0.2f;
    if (SDL_Texture* ring =
            shapes_.roundedOutline(int(side), int(side), int(radius), std::max(2, int(side / 12)),
                                   Color{255, 255, 255, 230}))
        copy(ring, nullptr, outer, 0, nullptr, kWhite);
    if (t.isOn) {
        // The mark covers 62 percent of the side: in a square of 44 it is about 27 wide, with the
        // same gap all round.
        float in = side * 0.62f;
        fillBox(centred(outer.x + side / 2, outer.y + side / 2, in, in), 0,
                Color{46, 204, 113, 255}, in * 0.2f);
    }
}

void SceneRenderer::drawHighlight(const Box& box) {
    // Swings between 0 and 1, so the ring stands 6 to 14 canvas units outside the box and its
    // alpha runs from 110 to 255.
    float pulse = 0.5f + 0.5f * std::sin(float(engine_.time()) * 2 * kPi * 1.5f);
    float grow = (6 + 8 * pulse) * view_.scale();
    float w = box.rect.w + 2 * grow, h = box.rect.h + 2 * grow;
    SDL_FRect r = centred(box.rect.x + box.rect.w / 2, box.rect.y + box.rect.h / 2, w, h);
    int thick = std::max(2, int(5 * view_.scale()));
    // A radius of half the shorter side rounds the ends completely. The gold and the changing
    // alpha are applied by copy and not drawn into the ring.
    if (SDL_Texture* ring = shapes_.roundedOutline(int(w), int(h), int(std::min(w, h) / 2), thick))
        copy(ring, nullptr, r, 0, nullptr, Color{255, 215, 64, Uint8(110 + 145 * pulse)});
}

// Works out all particles from the elapsed time alone, so nothing is stored per particle and the
// burst repeats for as long as it is playing.
void SceneRenderer::drawParticles(GameObject& obj, const Box& box) {
    static const Color palette[] = {{255, 215, 64, 255},
                                    {255, 82, 82, 255},
                                    {76, 217, 100, 255},
                                    {64, 156, 255, 255},
                                    {255, 255, 255, 255}};
    const double period = 1.2;
    // Runs from 0 up to 1 in every period: 1.8 after the start it is 0.5. A start in the future
    // counts as 0.
    float t = float(std::fmod(std::max(0.0, engine_.time() - obj.particles()->startedAt), period) /
                    period);
    float reach = std::max(box.rect.w, box.rect.h) * 0.75f + 40 * view_.scale();
    float cx = box.rect.x + box.rect.w / 2, cy = box.rect.y + box.rect.h / 2;
    for (int i = 0; i < 32; ++i) {
        // Particle i stays within its own 32nd of the circle, so the burst is spread evenly but
        // not regularly.
        float angle = (i + jitter(i)) * 2 * kPi / 32;
        // At full reach the particles lie between 55 and 100 percent of it. The offset of 101
        // picks another jitter value than the one used for the angle.
        float dist = reach * t * (0.55f + 0.45f * jitter(i + 101));
        float size = (12 - 8 * t) * view_.scale();
        Color c = palette[i % 5];
        c.a = Uint8(255 * (1 - t));
        // Sizes are cut to whole pixels, so at scale 1, where they shrink from 12 towards 4, at
        // most nine different discs are requested.
        SDL_Texture* dot = shapes_.disc(std::max(2, int(size)));
        if (dot)
            copy(dot, nullptr,
                 centred(cx + std::cos(angle) * dist, cy + std::sin(angle) * dist, size, size), 0,
                 nullptr, c);
    }
}

void SceneRenderer::drawKeyboardStrip() {
    // A screen that opens the keyboard without a field still shows what is typed.
    const TextEntry& entry = engine_.textEntry();
    // A field that is being edited shows the text itself in drawInput.
    if (!entry.visible() || entry.target()) return;
    float s = view_.scale();
    Vec2 o = view_.offset();
    Vec2 canvas = engine_.canvasSize();
    // The bottom 96 canvas units. It is drawn after all objects and therefore covers them.
    SDL_FRect strip{o.x, o.y + (canvas.y - 96) * s, canvas.x * s, 96 * s};
    SDL_SetRenderDrawColor(renderer_, 20, 24, 32, 235);
    SDL_RenderFillRectF(renderer_, &strip);
    std::string shown =
        entry.kind() == TextKind::Password ? maskedText(entry.text()) : entry.text();
    shown += std::fmod(engine_.time(), 1.0) < 0.6 ? "|" : " ";
    TextPicture pic = texts_.get(shown, int(30 * s), false, 0, TextAlign::Left, kWhite);
    if (pic.texture)
        copy(pic.texture, nullptr,
             {strip.x + 24 * s, strip.y + (strip.h - pic.height) / 2, float(pic.width),
              float(pic.height)},
             0, nullptr, Color{255, 255, 255, 255});
}

// An upright box with square corners is filled directly. Rounding or turning needs a texture,
// since SDL's rectangle fill can do neither; its colour is drawn in, so the copy uses white.
void SceneRenderer::fillBox(const SDL_FRect& r, float angle, Color c, float radius) {
    if (radius <= 0 && angle == 0) {
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(renderer_, &r);
        return;
    }
    if (SDL_Texture* tex = shapes_.roundedBox(int(std::lround(r.w)), int(std::lround(r.h)),
                                              int(std::lround(radius)), c))
        copy(tex, nullptr, r, angle, nullptr, kWhite);
}

void SceneRenderer::copy(SDL_Texture* tex, const SDL_Rect* src, const SDL_FRect& dst, float angle,
                         const SDL_FPoint* centre, Color tint) {
    // Colour and alpha stay set on a texture, and cached textures are shared between draws, so
    // both are set before every copy.
    SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(tex, tint.a);
    if (angle == 0)
        SDL_RenderCopyF(renderer_, tex, src, &dst);
    else
        SDL_RenderCopyExF(renderer_, tex, src, &dst, angle, centre, SDL_FLIP_NONE);
}

// Narrows the current clip and never widens it, so a list inside another list cannot draw outside
// the outer one.
void SceneRenderer::pushClip(const SDL_FRect& r) {
    SDL_Rect next{int(std::floor(r.x)), int(std::floor(r.y)), int(std::ceil(r.w)),
                  int(std::ceil(r.h))};
    if (!clips_.empty()) {
        SDL_Rect both;
        // Without overlap an empty rectangle is pushed. It hides everything and still gives
        // popClip an entry to remove.
        if (!SDL_IntersectRect(&clips_.back(), &next, &both)) both = {next.x, next.y, 0, 0};
        next = both;
    }
    clips_.push_back(next);
    SDL_RenderSetClipRect(renderer_, &clips_.back());
}

void SceneRenderer::popClip() {
    if (!clips_.empty()) clips_.pop_back();
    // Returns to the enclosing clip; a null rectangle turns clipping off once the stack is empty.
    SDL_RenderSetClipRect(renderer_, clips_.empty() ? nullptr : &clips_.back());
}

}  // namespace engine::sdl
