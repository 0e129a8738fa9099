#include "PictureDownload.h"

#include <filesystem>
#include <fstream>

#include "Engine.h"
#include "SecurePlayerPrefs.h"

namespace fs = std::filesystem;

namespace {

// Downloaded pictures live in a folder of their own under the sprites, named by the digest
// of their address, so the renderer finds them like any other sprite.
const char* const kFolder = "downloads";

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

PictureDownload::PictureDownload(engine::Engine& engine)
    : engine_(engine), http_(std::make_unique<engine::HttpClient>()) {
    pumpId_ = engine_.addPump([this] { http_->poll(); });
}

PictureDownload::~PictureDownload() {
    engine_.removePump(pumpId_);
    alive_.reset();
}

bool PictureDownload::acceptedAddress(const std::string& url) {
    return startsWith(url, "http://") || startsWith(url, "https://");
}

bool PictureDownload::looksLikePicture(const std::string& b) {
    const bool png = b.size() >= 8 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
    const bool jpeg = b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF &&
                      static_cast<unsigned char>(b[1]) == 0xD8 &&
                      static_cast<unsigned char>(b[2]) == 0xFF;
    return png || jpeg;
}

std::string PictureDownload::spriteFor(const std::string& url) {
    return std::string(kFolder) + "/" + SecurePlayerPrefs::GenerateMD5(url);
}

void PictureDownload::fetch(const std::string& url, Done done) {
    if (!acceptedAddress(url)) {
        engine_.log().write("Picture refused: not an http or https address");
        done("");
        return;
    }
    std::weak_ptr<int> alive = alive_;
    engine::Engine* engine = &engine_;
    http_->get(
        url,
        [alive, engine, url, done](const engine::HttpResponse& r) {
            if (!alive.lock()) return;
            if (!r.ok || !looksLikePicture(r.body)) {
                engine->log().write("Picture download failed: " +
                                    (r.ok ? std::string("not a picture") : r.error));
                done("");
                return;
            }
            const std::string sprite = spriteFor(url);
            const fs::path file =
                fs::path(engine->resources().root()) / "sprites" / (sprite + ".png");
            std::error_code ec;
            fs::create_directories(file.parent_path(), ec);
            const fs::path tmp = file.string() + ".tmp";
            {
                std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
                out.write(r.body.data(), static_cast<std::streamsize>(r.body.size()));
                if (!out) {
                    done("");
                    return;
                }
            }
            fs::rename(tmp, file, ec);
            done(ec ? "" : sprite);
        },
        engine::HttpClient::downloadLimits());
}
