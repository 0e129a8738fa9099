// Sprites and sounds by resource path ("Dices/dice_3", "Avtar/7", "images/user-default"),
// found under the assets folder: sprites/<path>.png, sounds/<path>.wav or .ogg.
#pragma once

#include <string>

namespace engine {

class Resources {
public:
    explicit Resources(std::string assetsRoot);

    const std::string& root() const { return root_; }
    bool hasSprite(const std::string& path) const;
    // The image file of a sprite path, or "" when there is none.
    std::string spriteFile(const std::string& path) const;
    bool hasSound(const std::string& path) const;
    std::string soundFile(const std::string& path) const;
    std::string fontFile() const;

    // The assets folder of this checkout (KELVORA_ASSETS, else the source tree's assets/).
    static std::string defaultRoot();

private:
    std::string root_;
};

}  // namespace engine
