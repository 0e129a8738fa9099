// Stretching a picture with a fixed border: the pieces and where they land.
#include "platform/sdl/NineSlice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using engine::sdl::Border;
using engine::sdl::slicePieces;

namespace {
// Piece edges come from float arithmetic, so they are compared within a thousandth of a pixel.
bool same(const SDL_FRect& a, const SDL_FRect& b) {
    return std::abs(a.x - b.x) < 1e-3 && std::abs(a.y - b.y) < 1e-3 && std::abs(a.w - b.w) < 1e-3 &&
           std::abs(a.h - b.h) < 1e-3;
}
}  // namespace

TEST(NineSlice, WithoutABorderThePictureStretchesWhole) {
    // An empty border gives one piece that takes the whole source picture.
    auto pieces = slicePieces(100, 50, {}, {10, 20, 400, 100}, 1);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].src.w, 100);
    EXPECT_TRUE(same(pieces[0].dst, {10, 20, 400, 100}));
}

TEST(NineSlice, CornersKeepTheirSizeTimesTheScale) {
    // A 120 × 60 button with 20-pixel ends drawn 500 × 60 at half scale.
    auto pieces = slicePieces(120, 60, {20, 10, 20, 10}, {0, 0, 500, 60}, 0.5f);
    ASSERT_EQ(pieces.size(), 9u);
    // Pieces run row by row, so 0, 4 and 8 are the main diagonal. At half scale the 20 × 10 corner
    // becomes 10 × 5, leaving 500 − 20 by 60 − 10 for the middle.
    EXPECT_TRUE(same(pieces[0].dst, {0, 0, 10, 5}));     // top left
    EXPECT_TRUE(same(pieces[4].dst, {10, 5, 480, 50}));  // middle stretches
    EXPECT_TRUE(same(pieces[8].dst, {490, 55, 10, 5}));  // bottom right
    EXPECT_EQ(pieces[8].src.x, 100);
    EXPECT_EQ(pieces[8].src.h, 10);
}

TEST(NineSlice, BordersShrinkToFitASmallTarget) {
    auto pieces = slicePieces(120, 60, {20, 0, 20, 0}, {0, 0, 20, 60}, 1);
    float total = 0;
    // The two ends want 40 pixels but only 20 exist, so each shrinks to 10. The top border is 0,
    // so an empty top row would also start at y 0; the sum is 20 only if such pieces are left out.
    for (auto& p : pieces) total += p.dst.y == 0 ? p.dst.w : 0;
    EXPECT_NEAR(total, 20, 1e-3);
    EXPECT_NEAR(pieces.front().dst.w, 10, 1e-3);
}

TEST(NineSlice, ABorderWiderThanThePictureIsIgnored) {
    // Here the borders exceed the source, 20 + 20 against 30, so there is no middle to cut and the
    // picture is stretched whole.
    auto pieces = slicePieces(30, 30, {20, 20, 20, 20}, {0, 0, 90, 90}, 1);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_TRUE(same(pieces[0].dst, {0, 0, 90, 90}));
}

TEST(NineSlice, ReadsBorderFiles) {
    auto dir = std::filesystem::temp_directory_path();
    struct Case {
        // Too few numbers, letters or a negative number give the empty border, the same result as
        // a missing file.
        const char* text;
        Border want;
    } cases[] = {
        {"60 56 60 60\n", {60, 56, 60, 60}}, {"1 2 3", {}}, {"a b c d", {}}, {"-1 0 0 0", {}}};
    for (auto& c : cases) {
        // The process id keeps test runs going on at the same time from sharing a file.
        auto file = dir / ("kelvora-" + std::to_string(::getpid()) + ".slice");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // it is read back.
        std::ofstream(file) << c.text;
        EXPECT_EQ(engine::sdl::readBorder(file.string()), c.want) << c.text;
        std::filesystem::remove(file);
    }
    EXPECT_EQ(engine::sdl::readBorder((dir / "no-such.slice").string()), Border{});
}
