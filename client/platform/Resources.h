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

    // Pictures fetched at run time: sprite paths under "downloads/" live in this folder
    // (by default sprites/downloads/ of the assets), so the app can keep them with the
    // player's data instead of inside its own files.
    void setDownloadFolder(std::string folder) { downloads_ = std::move(folder); }
    std::string downloadFolder() const;
    // The file a downloaded sprite path is written to and read from.
    std::string downloadFile(const std::string& spritePath) const;

    // The assets folder of this checkout (KELVORA_ASSETS, else the source tree's assets/).
    static std::string defaultRoot();

  private:
    std::string root_;
    std::string downloads_;
};

}  // namespace engine
