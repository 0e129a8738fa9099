/*
 * Renders text to textures and shrinks or shortens lines to fit a width, keeping both kinds of
 * result by a string key. Each hit stamps its entry with frame_, and endFrame, meant to be called
 * once per frame, drops the entries whose stamp is old. Fonts are shared by rendering and
 * measuring and stay open until destruction. A returned texture remains owned by the cache, so
 * callers should ask again each frame instead of holding on to it.
 */
#include "platform/sdl/TextCache.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/sdl/ScaledCache.h"

namespace engine::sdl {

TextCache::TextCache(SDL_Renderer* renderer, std::string fontFile)
    : renderer_(renderer), fontFile_(std::move(fontFile)) {
    if (!fontFile_.empty() && !TTF_WasInit()) TTF_Init();
    auto dot = fontFile_.rfind(".ttf");
    if (dot != std::string::npos) {
        // "Name.ttf" leads to "Name-Bold.ttf"; boldFile_ stays empty when no such file exists, and
        // font then falls back to a synthetic bold.
        std::string bold = fontFile_.substr(0, dot) + "-Bold.ttf";
        if (std::filesystem::exists(bold)) boldFile_ = bold;
    }
}

TextCache::~TextCache() {
    for (auto& [key, e] : pictures_)
        if (e.picture.texture) SDL_DestroyTexture(e.picture.texture);
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
}

TTF_Font* TextCache::font(int pixelSize, bool bold) {
    auto key = std::make_pair(pixelSize, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    bool boldFace = bold && !boldFile_.empty();
    TTF_Font* f = TTF_OpenFont((boldFace ? boldFile_ : fontFile_).c_str(), pixelSize);
    if (f && bold && !boldFace) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    // A font that failed to open is stored as nullptr, so the file is not tried again on every
    // request.
    fonts_[key] = f;
    return f;
}

TextPicture TextCache::get(const std::string& text, int pixelSize, bool bold, int wrapWidth,
                           TextAlign align, Color colour) {
    if (text.empty() || !ready()) return {};
    pixelSize = std::clamp(pixelSize, 4, 400);
    // Everything that changes the pixels is part of the key: size 24, bold, wrap 300 and an
    // alignment of value 0 begin it with "24b3000". The text comes last, so a '|' inside it does
    // no harm.
    std::string key = std::to_string(pixelSize) + (bold ? "b" : "r") + std::to_string(wrapWidth) +
                      char('0' + int(align)) + colour.hex() + '|' + text;
    if (auto it = pictures_.find(key); it != pictures_.end()) {
        it->second.lastUsed = frame_;
        return it->second.picture;
    }
    TextPicture pic;
    if (TTF_Font* f = font(pixelSize, bold)) {
        // Alignment is state of the shared font, so it has to be set before each render and not
        // just when the font is opened.
        TTF_SetFontWrappedAlign(f, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                   : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                               : TTF_WRAPPED_ALIGN_CENTER);
        SDL_Color white{255, 255, 255, 255};
        SDL_Surface* s =
            TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, Uint32(std::max(0, wrapWidth)));
        if (s && s->format->format != SDL_PIXELFORMAT_ARGB8888) {
            SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(s);
            s = argb;
        }
        if (s) {
            tintSurface(s, colour);
            pic.texture = SDL_CreateTextureFromSurface(renderer_, s);
            pic.width = s->w;
            pic.height = s->h;
            SDL_FreeSurface(s);
            if (pic.texture) SDL_SetTextureBlendMode(pic.texture, SDL_BLENDMODE_BLEND);
        }
    }
    // An empty picture is kept too, so a text that cannot be rendered is not tried again each
    // frame.
    pictures_[key] = {pic, frame_};
    return pic;
}

int TextCache::lineWidth(const std::string& text, int pixelSize, bool bold) {
    // The same size limits as in get, so a line is measured with the font that will draw it. Empty
    // text, a missing font or a failed measurement all give 0, which fitLine takes as fitting.
    TTF_Font* f = text.empty() ? nullptr : font(std::clamp(pixelSize, 4, 400), bold);
    int w = 0, h = 0;
    if (!f || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return 0;
    return w;
}

FittedLine TextCache::fitLine(const std::string& text, int pixelSize, int smallestSize, bool bold,
                              int width) {
    pixelSize = std::clamp(pixelSize, 4, 400);
    // Runs after pixelSize is clamped, since std::clamp needs its lower bound to be no greater
    // than its upper one.
    smallestSize = std::clamp(smallestSize, 4, pixelSize);
    if (text.empty() || !ready()) return {text, pixelSize};
    std::string key = std::to_string(pixelSize) + '/' + std::to_string(smallestSize) +
                      (bold ? "b" : "r") + std::to_string(width) + '|' + text;
    if (auto it = fitted_.find(key); it != fitted_.end()) {
        it->second.lastUsed = frame_;
        return it->second.line;
    }
    FittedLine line{text, pixelSize};
    const int full = lineWidth(text, pixelSize, bold);
    if (full > width) {
        // The width of a line grows with its size, nearly in proportion: start from the
        // proportional guess and step down to the first size that fits.
        int size = std::clamp(int(pixelSize * double(width) / full), smallestSize, pixelSize);
        while (size > smallestSize && lineWidth(text, size, bold) > width) --size;
        line.pixelSize = size;
        if (lineWidth(text, size, bold) > width) {
            // Whole characters only: cut at the starts of UTF-8 sequences.
            std::vector<size_t> starts;
            for (size_t i = 0; i < text.size(); ++i)
                if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
            const std::string ellipsis = "\xE2\x80\xA6";  // U+2026, "…"
            // Keeps the first n characters, because starts[n] is the byte where character n
            // begins. For "aé b" the starts are 0, 1, 3 and 4, so cut(3) takes "aé ", drops the
            // trailing space and gives "aé…".
            auto cut = [&](size_t n) {
                std::string head = text.substr(0, starts[n]);
                while (!head.empty() && head.back() == ' ') head.pop_back();
                return head + ellipsis;
            };
            // The upper bound leaves out the whole text, which is already known not to fit. A
            // result of 0 leaves the ellipsis alone, even if that is wider than the limit.
            size_t lo = 0, hi = starts.size() - 1;  // the longest head that fits, by count
            while (lo < hi) {
                // Rounds up so that the range always shrinks: with lo 2 and hi 3, rounding down
                // would give 2 again and the loop could spin forever.
                const size_t mid = (lo + hi + 1) / 2;
                if (lineWidth(cut(mid), size, bold) <= width)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            line.text = cut(lo);
        }
    }
    fitted_[key] = {line, frame_};
    return line;
}

void TextCache::endFrame() {
    ++frame_;
    // Sweeping every 60th frame keeps most frames cheap. An entry last used in frame 10 is 290
    // frames old at 300 and stays, then 350 old at 360 and goes.
    if (frame_ % 60 != 0) return;
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (frame_ - it->second.lastUsed > 300) {
            if (it->second.picture.texture) SDL_DestroyTexture(it->second.picture.texture);
            it = pictures_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(fitted_, [this](const auto& e) { return frame_ - e.second.lastUsed > 300; });
}

}  // namespace engine::sdl
