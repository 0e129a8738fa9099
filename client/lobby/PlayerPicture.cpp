/*
 * Turns a stored player picture value into something to draw. resolvePicture picks either a
 * bundled sprite or an address to download, and showPlayerPicture sets the sprite at once or when
 * the download reports back.
 */
#include "lobby/PlayerPicture.h"

#include <memory>

#include "lobby/PictureDownload.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Resources.h"

PictureSource resolvePicture(const std::string& value, const engine::Resources& resources) {
    if (value.empty()) return {kDefaultPicture, ""};
    if (value.find("AVTAR") != std::string::npos) {
        // The name is what follows the last "AVTAR-": "AVTAR-3" gives "Avtar/3", provided that
        // sprite exists.
        const auto at = value.rfind("AVTAR-");
        if (at == std::string::npos) return {kDefaultPicture, ""};
        const std::string name = value.substr(at + 6);
        // Slashes and ".." are refused so that the name cannot lead out of the Avtar folder.
        const bool plain = !name.empty() && name.find('/') == std::string::npos &&
                           name.find("..") == std::string::npos;
        const std::string sprite = "Avtar/" + name;
        if (plain && resources.hasSprite(sprite)) return {sprite, ""};
        return {kDefaultPicture, ""};
    }
    return {"", value};
}

void showPlayerPicture(engine::GameObject* image, const std::string& value,
                       PictureDownload& downloads) {
    if (!image) return;
    if (!image->image()) image->addImage();
    const PictureSource source = resolvePicture(value, image->engine().resources());
    if (source.url.empty()) {
        image->image()->sprite = source.sprite;
        return;
    }
    // The object may be gone when the picture arrives; only touch it if it is still there.
    engine::Engine* engine = &image->engine();
    downloads.fetch(source.url, [engine, image](const std::string& sprite) {
        bool present = false;
        // Compares addresses only, so the captured pointer is not followed until the object has
        // been found.
        engine->forEachObject([&](engine::GameObject& o) { present = present || &o == image; });
        if (!present || !image->image()) return;
        image->image()->sprite = sprite.empty() ? kDefaultPicture : sprite;
    });
}
