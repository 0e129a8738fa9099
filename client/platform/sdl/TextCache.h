// Text pictures: fonts opened once per pixel size, and rendered lines (wrapped to a width,
// in a colour) kept while they are in use, so a steady screen renders no text.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <unordered_map>

#include "platform/Components.h"

namespace engine::sdl {

struct TextPicture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
};

// A text made to fit one line: what is drawn and at which pixel size.
struct FittedLine {
    std::string text;
    int pixelSize = 0;
};

class TextCache {
  public:
    // fontFile: the regular face; a "-Bold" face beside it is used for bold text.
    TextCache(SDL_Renderer* renderer, std::string fontFile);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    bool ready() const { return !fontFile_.empty(); }
    // The picture of a text at a pixel size, wrapped to wrapWidth pixels (0: no wrap).
    TextPicture get(const std::string& text, int pixelSize, bool bold, int wrapWidth,
                    TextAlign align, Color colour = {});
    // The text on one line no wider than `width` pixels: at `pixelSize` when it fits there,
    // else at the largest size down to `smallestSize` that fits, else at `smallestSize` cut
    // short (whole characters) and ended with "…".
    FittedLine fitLine(const std::string& text, int pixelSize, int smallestSize, bool bold,
                       int width);
    // The width in pixels of the text on one line.
    int lineWidth(const std::string& text, int pixelSize, bool bold);
    // Forgets pictures not asked for during the last few hundred frames.
    void endFrame();
    size_t size() const { return pictures_.size(); }

  private:
    TTF_Font* font(int pixelSize, bool bold);

    struct Entry {
        TextPicture picture;
        long lastUsed = 0;
    };
    SDL_Renderer* renderer_;
    std::string fontFile_;
    std::string boldFile_;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::unordered_map<std::string, Entry> pictures_;
    struct Fitted {
        FittedLine line;
        long lastUsed = 0;
    };
    std::unordered_map<std::string, Fitted> fitted_;
    long frame_ = 0;
};

}  // namespace engine::sdl
