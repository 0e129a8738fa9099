/*
 * Fetches a picture by address, checks its header and stores it as a sprite file. The constructor
 * hooks the HTTP client's polling into the engine's pump, which drives the transfers. fetch
 * refuses other address schemes, and its response handler checks the bytes, writes the file and
 * reports the sprite path, or an empty string on failure.
 */
#include "lobby/PictureDownload.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "core/SecurePlayerPrefs.h"
#include "platform/Engine.h"

namespace fs = std::filesystem;

namespace {

// Downloaded pictures are sprites under "downloads/" (the engine keeps them in a folder of
// their own), named by the digest of their address, so the renderer finds them like any
// other sprite.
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
    // The pump's callback captures this object, so it must be removed before the client it polls
    // is destroyed.
    engine_.removePump(pumpId_);
    life_.reset();
}

bool PictureDownload::acceptedAddress(const std::string& url) {
    return startsWith(url, "http://") || startsWith(url, "https://");
}

namespace {

struct PictureSize {
    std::uint32_t width = 0, height = 0;
};

unsigned byteAt(const std::string& b, size_t i) {
    return static_cast<unsigned char>(b[i]);
}

// The first byte is the most significant: 0x01 0x2C read as two bytes gives 1 * 256 + 44 = 300.
std::uint32_t bigEndian(const std::string& b, size_t i, int bytes) {
    std::uint32_t v = 0;
    for (int k = 0; k < bytes; ++k) v = (v << 8) | byteAt(b, i + k);
    return v;
}

std::optional<PictureSize> pngSize(const std::string& b) {
    // The size needs 24 bytes: 8 of signature, 4 of chunk length, 4 of chunk type, then width at
    // 16 and height at 20.
    if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
    if (b.compare(12, 4, "IHDR") != 0) return std::nullopt;
    return PictureSize{bigEndian(b, 16, 4), bigEndian(b, 20, 4)};
}

// Walks the JPEG segments up to the frame header, which holds the size.
std::optional<PictureSize> jpegSize(const std::string& b) {
    if (b.size() < 4 || byteAt(b, 0) != 0xFF || byteAt(b, 1) != 0xD8) return std::nullopt;
    size_t i = 2;
    while (i + 1 < b.size()) {
        if (byteAt(b, i) != 0xFF) return std::nullopt;
        const unsigned marker = byteAt(b, i + 1);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        i += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // data before any frame
        if (i + 2 > b.size()) return std::nullopt;
        // The length counts its own two bytes, so less than 2 is malformed; adding it to i lands
        // on the next marker.
        const size_t length = bigEndian(b, i, 2);
        if (length < 2) return std::nullopt;
        // C4, C8 and CC lie within the range of frame markers but do not start a frame.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (i + 7 > b.size()) return std::nullopt;
            // After the two length bytes and one precision byte come the height at offset 3 and
            // the width at offset 5, hence the 7 bytes required.
            return PictureSize{bigEndian(b, i + 5, 2), bigEndian(b, i + 3, 2)};
        }
        i += length;
    }
    return std::nullopt;
}

}  // namespace

bool PictureDownload::looksLikePicture(const std::string& b) {
    std::optional<PictureSize> size = pngSize(b);
    if (!size) size = jpegSize(b);
    // Both sides must be from 1 to 4096, so a picture declared as 5000 by 10 is refused.
    return size && size->width > 0 && size->height > 0 && size->width <= kMaxSide &&
           size->height <= kMaxSide;
}

std::string PictureDownload::spriteFor(const std::string& url) {
    return std::string(kFolder) + "/" + SecurePlayerPrefs::GenerateMD5(url);
}

void PictureDownload::fetch(const std::string& url, Done done) {
    if (!acceptedAddress(url)) {
        engine_.log().write("Picture refused: not an http or https address");
        // A refused address reports at once, before fetch returns.
        done("");
        return;
    }
    engine::Engine* engine = &engine_;
    http_->get(
        url,
        life_.wrap<const engine::HttpResponse&>([engine, url, done](const engine::HttpResponse& r) {
            if (!r.ok || !looksLikePicture(r.body)) {
                engine->log().write("Picture download failed: " +
                                    (r.ok ? std::string("not a picture") : r.error));
                done("");
                return;
            }
            const std::string sprite = spriteFor(url);
            const fs::path file = engine->resources().downloadFile(sprite);
            // A failure to create the folder is not checked here; it shows up when the write below
            // fails.
            std::error_code ec;
            fs::create_directories(file.parent_path(), ec);
            // The bytes go to a neighbouring .tmp file and take the sprite's name only by the
            // rename. The inner block closes the stream before that happens.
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
        }),
        engine::HttpClient::downloadLimits());
}
