/*
 * Turns asset names into file paths under one root folder. Sprite, sound and font lookups ask the
 * disk on each call and answer with an empty string when no file is found, so a file added later
 * is seen by the next call. Sprite names beginning with downloads/ go to a folder that can lie
 * outside the root.
 */
#include "platform/Resources.h"

#include <cstdlib>
#include <filesystem>

namespace engine {

namespace fs = std::filesystem;

Resources::Resources(std::string assetsRoot) : root_(std::move(assetsRoot)) {}

std::string Resources::defaultRoot() {
    // An empty variable counts as unset.
    if (const char* env = std::getenv("KELVORA_ASSETS"); env && *env) return env;
#ifdef KELVORA_SOURCE_ROOT
    return std::string(KELVORA_SOURCE_ROOT) + "/assets";
#else
    return "assets";
#endif
}

namespace {
// Two dots are rejected anywhere, so even a..b fails.
bool safePath(const std::string& path) {
    // Resource paths name assets; they never climb out of the assets folder.
    return !path.empty() && path.find("..") == std::string::npos && path[0] != '/';
}
}  // namespace

namespace {
const std::string kDownloads = "downloads/";
}

std::string Resources::downloadFolder() const {
    return downloads_.empty() ? root_ + "/sprites/downloads" : downloads_;
}

// Does not check that the file exists, so it can also name one still to be written.
std::string Resources::downloadFile(const std::string& spritePath) const {
    if (!safePath(spritePath) || spritePath.rfind(kDownloads, 0) != 0) return "";
    return downloadFolder() + "/" + spritePath.substr(kDownloads.size()) + ".png";
}

// The name downloads/cat becomes cat.png in the download folder, while ui/cat becomes
// sprites/ui/cat.png under the root.
std::string Resources::spriteFile(const std::string& path) const {
    if (!safePath(path)) return "";
    std::string f =
        path.rfind(kDownloads, 0) == 0 ? downloadFile(path) : root_ + "/sprites/" + path + ".png";
    return !f.empty() && fs::exists(f) ? f : "";
}

bool Resources::hasSprite(const std::string& path) const {
    return !spriteFile(path).empty();
}

std::string Resources::soundFile(const std::string& path) const {
    if (!safePath(path)) return "";
    // With both present, the .wav file wins.
    for (const char* ext : {".wav", ".ogg"}) {
        std::string f = root_ + "/sounds/" + path + ext;
        if (fs::exists(f)) return f;
    }
    return "";
}

bool Resources::hasSound(const std::string& path) const {
    return !soundFile(path).empty();
}

std::string Resources::fontFile() const {
    // The font in the assets folder wins over the system copy.
    for (std::string f : {root_ + "/fonts/DejaVuSans.ttf",
                          std::string("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")})
        if (fs::exists(f)) return f;
    return "";
}

}  // namespace engine
