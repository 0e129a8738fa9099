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
    long frame_ = 0;
};

}  // namespace engine::sdl
