// The player picture rule: an empty value is the default picture, an avatar value names an
// avatar sprite, anything else is the address of a picture to download.
#pragma once

#include <string>

namespace engine {
class GameObject;
class Resources;
}  // namespace engine
class PictureDownload;

// Where a picture value leads: a sprite to show now, or an address to download.
struct PictureSource {
    std::string sprite;
    std::string url;
};

inline constexpr const char* kDefaultPicture = "images/user-default";

// Avatar values are recognised by "AVTAR"; the name is what follows the last "AVTAR-",
// and only avatars that exist as sprites are shown (anything else shows the default).
PictureSource resolvePicture(const std::string& value, const engine::Resources& resources);

// Shows the value's picture on the image object; a failed download shows the default.
void showPlayerPicture(engine::GameObject* image, const std::string& value,
                       PictureDownload& downloads);
