// Downloads pictures (the lobby advert, player pictures) over HTTP with small size and time
// limits and turns each into a sprite the renderer can draw.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/HttpClient.h"
#include "platform/Liveness.h"

namespace engine {
class Engine;
}

// Owns its HTTP transfers; a download still running when this goes away never reports.
class PictureDownload {
  public:
    // Called with the sprite path of the picture, or "" when the download failed.
    using Done = std::function<void(const std::string& sprite)>;

    explicit PictureDownload(engine::Engine& engine);
    ~PictureDownload();
    PictureDownload(const PictureDownload&) = delete;
    PictureDownload& operator=(const PictureDownload&) = delete;

    void fetch(const std::string& url, Done done);

    // Only http and https addresses are fetched.
    static bool acceptedAddress(const std::string& url);
    // Whether the bytes are a PNG or a JPEG picture whose header gives a size the screens
    // can take: a small file may declare a picture that would not fit in memory unpacked.
    static bool looksLikePicture(const std::string& bytes);
    static constexpr std::uint32_t kMaxSide = 4096;
    // The sprite path a downloaded picture is kept under.
    static std::string spriteFor(const std::string& url);

  private:
    engine::Engine& engine_;
    std::unique_ptr<engine::HttpClient> http_;
    int pumpId_ = 0;
    engine::Liveness life_;
};
