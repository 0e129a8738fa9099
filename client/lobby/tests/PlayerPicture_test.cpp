/*
 * Checks how a stored picture value becomes something on screen. resolvePicture() turns the value
 * into a sprite name or a download address; PictureDownload vets the address and the first bytes
 * of the answer, and a picture that passes is shown under a sprite name derived from its address.
 * The later tests run this path against a local server, for the lobby's advert and for a player's
 * image, including the failures. They use a scratch copy of the assets because downloads are
 * written into the sprite folder.
 */
#include "lobby/PlayerPicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "lobby/LobiScript.h"
#include "lobby/PictureDownload.h"
#include "testing/ScreenTestKit.h"

using screentest::World;

namespace fs = std::filesystem;

namespace {

TEST(PlayerPicture, ValuesLeadToASpriteOrAnAddress) {
    engine::Resources resources(engine::Resources::defaultRoot());
    struct Case {
        std::string value, sprite, url;
    };
    // Each case fills either the sprite or the address and leaves the other empty. AVTAR-999 is
    // well formed but has no such sprite, so it falls back to the default; the value with ../ must
    // not reach a sprite outside the avatar folder.
    const Case cases[] = {
        {"", "images/user-default", ""},
        {"AVTAR-3", "Avtar/3", ""},
        {"AVTAR-0", "Avtar/0", ""},
        // stored with the uploads address in front, hyphens and all
        {"http://up-loads.example/kelvora/admin/uploads/AVTAR-7", "Avtar/7", ""},
        {"AVTAR-999", "images/user-default", ""},
        {"AVTAR-../images/logo", "images/user-default", ""},
        {"AVTAR7", "images/user-default", ""},
        {"AVTAR-", "images/user-default", ""},
        {"https://pics.example/p/41.png", "", "https://pics.example/p/41.png"},
    };
    for (const Case& c : cases) {
        const PictureSource s = resolvePicture(c.value, resources);
        EXPECT_EQ(s.sprite, c.sprite) << c.value;
        EXPECT_EQ(s.url, c.url) << c.value;
    }
}

TEST(PictureDownload, OnlyHttpAndHttpsAddressesAreFetched) {
    for (const char* ok : {"http://127.0.0.1/a.png", "https://pics.example/a.png"})
        EXPECT_TRUE(PictureDownload::acceptedAddress(ok)) << ok;
    for (const char* bad :
         {"file:///etc/passwd", "ftp://x/a.png", "javascript:alert(1)", "", "HTTPS"})
        EXPECT_FALSE(PictureDownload::acceptedAddress(bad)) << bad;
}

// A copy of the assets whose sprite folder takes downloads, so tests leave the checkout alone.
std::string scratchAssets() {
    // Built once per process by the static's initialiser. The process id in the name keeps test
    // programs running side by side out of each other's folders.
    static const std::string root = [] {
        const fs::path real = engine::Resources::defaultRoot();
        const fs::path dir =
            fs::temp_directory_path() / ("kelvora-lobby-assets-" + std::to_string(::getpid()));
        fs::create_directories(dir / "sprites");
        if (!fs::exists(dir / "scenes"))
            fs::create_directory_symlink(real / "scenes", dir / "scenes");
        // The sprites folder itself is real and its entries are linked one by one. Linking the
        // whole folder would send new downloads into the checkout, and the existing downloads
        // folder is left out for the same reason.
        for (const auto& e : fs::directory_iterator(real / "sprites"))
            if (e.path().filename() != "downloads" &&
                !fs::exists(dir / "sprites" / e.path().filename()))
                fs::create_directory_symlink(e.path(), dir / "sprites" / e.path().filename());
        return dir.string();
    }();
    return root;
}

// The start of a PNG file: signature and header chunk with the picture's size.
std::string pngStart(std::uint32_t w, std::uint32_t h) {
    // The length 16 is given because the bytes contain zeros, which would otherwise end the string
    // early: 8 of signature, 4 of chunk length, 4 of chunk name. Width and height follow, highest
    // byte first, so 4 becomes 00 00 00 04.
    std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (std::uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) b += char((v >> shift) & 0xFF);
    return b + "rest of a picture";
}

// The start of a JPEG file: an application segment, then the frame header with the size.
std::string jpegStart(std::uint32_t w, std::uint32_t h) {
    // The literal is split so that "ab" is not read as more digits of the \x04 escape. The segment
    // length 4 counts its own two bytes plus "ab". A JPEG frame header puts height before width:
    // 640 by 480 is written 01 E0 02 80.
    std::string b(
        "\xFF\xD8\xFF\xE0\x00\x04"
        "ab\xFF\xC0\x00\x11\x08",
        13);
    for (std::uint32_t v : {h, w}) b += {char((v >> 8) & 0xFF), char(v & 0xFF)};
    return b + "rest of a picture";
}

const std::string kPng = pngStart(4, 4);

TEST(PictureDownload, TakesOnlyPngAndJpegPicturesOfASizeTheScreensCanHold) {
    struct Case {
        const char* what;
        std::string bytes;
        bool taken;
    };
    // The limit itself is allowed, so 4096 passes. Cutting the PNG at 20 bytes keeps the 16 byte
    // start and the width but loses the height.
    const Case cases[] = {
        {"small PNG", pngStart(64, 64), true},
        {"PNG at the limit", pngStart(4096, 4096), true},
        {"PNG declaring a huge picture", pngStart(100000, 100000), false},
        {"PNG without a size", pngStart(0, 10), false},
        {"PNG cut short", kPng.substr(0, 20), false},
        {"small JPEG", jpegStart(640, 480), true},
        {"JPEG declaring a huge picture", jpegStart(30000, 20000), false},
        {"JPEG with data before its frame header", std::string("\xFF\xD8\xFF\xDA\x00\x02", 6),
         false},
        {"web page", "<html>", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureDownload::looksLikePicture(c.bytes), c.taken) << c.what;
}

TEST(LobiScript, TheAdvertIsDownloadedAndShownOrHiddenWhenItFails) {
    struct Case {
        const char* what;
        std::string body;
        int status;
        bool shown;
    };
    for (const Case& c :
         {Case{"picture", kPng, 200, true}, Case{"not a picture", "<html>", 200, false},
          Case{"no answer yet", "", 0, false}}) {
        World w(scratchAssets());
        w.replies[""] = [body = c.body](const screentest::Fields&) {
            return std::optional<std::string>(body);
        };
        // Without a handler the image request gets no answer; status is used for nothing else
        // here.
        if (c.status == 0) w.replies.erase("");
        w.h.load("firstScene");
        // Set between the two loads, so the lobby finds the addresses when it loads.
        GameManager::getInstance()->adImageURL = w.server.url("/ads/banner.png");
        GameManager::getInstance()->adURL = "https://offers.example/diwali";
        w.h.load("LobiScene");
        EXPECT_FALSE(w.h.shown("adImage"));
        // A good picture ends the wait early. In the other cases the condition should stay false,
        // so the whole shorter wait passes, giving a wrongly accepted picture time to show.
        w.waitFor([&] { return w.h.shown("adImage"); }, c.shown ? 5000 : 400);
        EXPECT_EQ(w.h.shown("adImage"), c.shown) << c.what;
        if (c.shown) {
            EXPECT_EQ(w.h.sprite("adImage"),
                      PictureDownload::spriteFor(w.server.url("/ads/banner.png")));
            EXPECT_TRUE(w.h.engine().resources().hasSprite(w.h.sprite("adImage")));
            w.h.tap("adImage");
            EXPECT_EQ(w.h.engine().device().openedURLs(),
                      std::vector<std::string>{"https://offers.example/diwali"});
        }
    }
}

}  // namespace

namespace {

TEST(PlayerPicture, AFailedDownloadShowsTheDefaultPicture) {
    World w(scratchAssets());
    w.h.load("firstScene");
    auto* image = w.h.engine().createObject("PlayerImage");
    // Starts from a sprite that is not the default, so the change after the failed download can be
    // told from no change at all.
    image->addImage().sprite = "Avtar/1";
    w.replies[""] = [](const screentest::Fields&) {
        return std::optional<std::string>("Not Found");
    };
    PictureDownload downloads(w.h.engine());
    showPlayerPicture(image, w.server.url("/uploads/missing.png"), downloads);
    EXPECT_EQ(image->image()->sprite, "Avtar/1");  // unchanged until the answer comes
    ASSERT_TRUE(w.waitFor([&] { return image->image()->sprite != "Avtar/1"; }));
    EXPECT_EQ(image->image()->sprite, "images/user-default");

    // Uses the same image and downloader after the failure; the avatar is there on return, with no
    // waiting.
    showPlayerPicture(image, "http://127.0.0.1:8480/kelvora/admin/uploads/AVTAR-4", downloads);
    EXPECT_EQ(image->image()->sprite, "Avtar/4");  // an avatar needs no download
}

}  // namespace
