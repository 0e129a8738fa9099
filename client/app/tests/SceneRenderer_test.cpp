// What the renderer draws, read back from an offscreen picture: colour blocks, sprites
// tinted by colour, fill bars, draw order, hidden objects, list clipping, letterboxing,
// text labels and their wrapping.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/Engine.h"
#include "platform/sdl/OffscreenCanvas.h"
#include "testing/SceneHarness.h"

using engine::Color;
using engine::GameObject;

namespace {

// The pixel is packed as alpha, red, green, blue from the top byte down, and each cast keeps the
// lowest byte after the shift. For example 0xFF182038 gives red 24, green 32, blue 56 and alpha
// 255.
Color at(const engine::sdl::OffscreenCanvas& c, int x, int y) {
    Uint32 p = c.pixel(x, y);
    return {Uint8(p >> 16), Uint8(p >> 8), Uint8(p), Uint8(p >> 24)};
}

// Allows a difference of 3 in each channel for blending and rounding. Alpha is not compared.
bool near(Color a, Color b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

::testing::AssertionResult colourIs(const engine::sdl::OffscreenCanvas& c, int x, int y,
                                    Color want) {
    Color got = at(c, x, y);
    if (near(got, want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << "," << y << ") is " << got.hex() << ", want " << want.hex();
}

// Without a parent the block is a root object. It keeps the default position, the centre of the
// canvas, so a 200 × 200 block covers x 260 to 460 and y 540 to 740.
GameObject* block(engine::Engine& e, const char* name, float w, float h, const char* colour,
                  GameObject* parent = nullptr) {
    GameObject* o = e.createObject(name, parent);
    o->transform.size = {w, h};
    o->addImage().color = Color::parse(colour);
    return o;
}

const Color kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255};

}  // namespace

class SceneRendererTest : public ::testing::Test {
  protected:
    engine::Engine engine{engine::EngineOptions{}};
    Color bg() const { return engine.background(); }
};

// Each case builds a small scene on the 720 × 1280 canvas (centre 360, 640) and checks pixels.
TEST_F(SceneRendererTest, DrawsWhatTheObjectsSay) {
    struct Probe {
        // Pixel coordinates in the picture. At the default picture size they equal canvas
        // coordinates.
        int x, y;
        Color colour;
    };
    struct Case {
        const char* name;
        std::function<void(engine::Engine&)> build;
        std::vector<Probe> probes;
    } cases[] = {
        {"colour block",
         [](auto& e) { block(e, "A", 200, 200, "#FF0000"); },
         {{360, 640, kRed}, {510, 640, Color{24, 32, 56, 255}}}},
        {"hidden object",
         [](auto& e) { block(e, "A", 200, 200, "#FF0000")->setActive(false); },
         {{360, 640, Color{24, 32, 56, 255}}}},
        {"child over parent",
         [](auto& e) { block(e, "B", 100, 100, "#0000FF", block(e, "A", 200, 200, "#FF0000")); },
         {{360, 640, kBlue}, {435, 640, kRed}}},
        {"later root on top",
         [](auto& e) {
             block(e, "A", 200, 200, "#FF0000");
             // B covers x 360 to 560, so the probe at 300 sees only A, while at 400 both lie there
             // and the later one must win.
             block(e, "B", 200, 200, "#0000FF")->transform.position = {100, 0};
         },
         {{300, 640, kRed}, {400, 640, kBlue}}},
        {"half-filled bar",
         [](auto& e) { block(e, "A", 200, 100, "#00FF00")->image()->fillAmount = 0.5f; },
         {{310, 640, kGreen}, {410, 640, Color{24, 32, 56, 255}}}},
        {"sprite tinted by colour",
         [](auto& e) {
             auto* o = block(e, "A", 200, 200, "#00FF00");
             // The green colour multiplies the white disc. The probe at (265, 545) is inside the
             // square but about 134 pixels from its centre, beyond the disc's radius of 100, so
             // the background must show through the transparent corner.
             o->image()->sprite = "UI/dot";  // a white disc
         },
         {{360, 640, kGreen}, {265, 545, Color{24, 32, 56, 255}}}},
        {"scaled parent scales child",
         [](auto& e) {
             auto* p = e.createObject("P");
             // The 100-unit child grows to 200. Both probes, at x 450 and y 720, lie outside the
             // 310 to 410 by 590 to 690 area it would cover unscaled.
             p->transform.scale = {2, 2};
             block(e, "A", 100, 100, "#FF0000", p);
         },
         {{450, 640, kRed}, {420, 720, kRed}}},
        {"list clips rows scrolled out of it",
         [](auto& e) {
             auto* list = block(e, "List", 200, 200, "#0000FF");
             // The list spans y 540 to 740. The probe at 640 − 292 = 348 lies well above it, where
             // the row would show if it were not clipped.
             list->addList().scroll = 250;
             block(e, "Row", 200, 100, "#FF0000", list);
             e.frame(0.016);  // lays the row out: above the list's top edge
         },
         {{360, 640 - 292, Color{24, 32, 56, 255}}, {360, 640, kBlue}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case keeps objects of one scene out of the next.
        engine::Engine e{engine::EngineOptions{}};
        c.build(e);
        engine::sdl::OffscreenCanvas canvas(e);
        // Stops before any pixel is read from a canvas that could not be set up.
        ASSERT_TRUE(canvas.ready()) << canvas.error();
        canvas.render();
        for (auto& p : c.probes) EXPECT_TRUE(colourIs(canvas, p.x, p.y, p.colour));
    }
}

TEST_F(SceneRendererTest, FitsThePortraitCanvasWithBarsBeside) {
    block(engine, "A", 720, 1280, "#FF0000");
    engine::sdl::OffscreenCanvas canvas(engine, 400,
                                        400);  // canvas drawn 225 wide, 87.5 from the left
    canvas.render();
    // The scale is the smaller of 400 / 720 and 400 / 1280, which is 0.3125. The picture then runs
    // from x 87.5 to 312.5, so 40 and 360 are in the bars and 95 is just inside. The bars have a
    // colour of their own, darker than the scene background.
    EXPECT_TRUE(colourIs(canvas, 40, 200, Color{10, 13, 20, 255}));
    EXPECT_TRUE(colourIs(canvas, 360, 200, Color{10, 13, 20, 255}));
    EXPECT_TRUE(colourIs(canvas, 200, 200, kRed));
    EXPECT_TRUE(colourIs(canvas, 95, 5, kRed));
}

namespace {
// Rows (top and bottom) between which pixels differ from the background inside a box.
std::pair<int, int> inkRows(const engine::sdl::OffscreenCanvas& c, int x0, int y0, int x1, int y1,
                            Color bg) {
    // Both stay at −1 when the box holds no ink, which is why callers check the top row before
    // using the height. The right and bottom limits of the box are not included.
    int top = -1, bottom = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (!near(at(c, x, y), bg)) {
                // The top is set once, by the first row with ink, while the bottom moves down with
                // each later one. One differing pixel settles a row, so the rest of it is skipped.
                if (top < 0) top = y;
                bottom = y;
                break;
            }
    return {top, bottom};
}
}  // namespace

TEST_F(SceneRendererTest, TextIsDrawnAndWrappedToTheObjectWidth) {
    auto* label = engine.createObject("Label");
    label->transform.size = {600, 60};
    label->addText().value =
        "\xE2\x82\xB9"
        "100";  // the rupee sign, then 100
    auto* wrapped = engine.createObject("Wrapped");
    wrapped->transform.size = {160, 60};
    // The object is centred at y 940 and spans x 280 to 440, the same columns that are scanned
    // further down.
    wrapped->transform.position = {0, 300};
    wrapped->addText().value = "Stay tuned while we connect you to another real player.";
    engine::sdl::OffscreenCanvas canvas(engine);
    canvas.render();
    auto [top, bottom] = inkRows(canvas, 60, 600, 660, 680, bg());
    ASSERT_GE(top, 0) << "the label drew nothing";
    EXPECT_LE(bottom - top, 40) << "one line of 28-unit text";
    // The scanned box is far taller than the 60-unit object because wrapped text runs past its
    // height: the ink must span more than 4 × 28 = 112 rows.
    auto [wtop, wbottom] = inkRows(canvas, 280, 700, 440, 1240, bg());
    ASSERT_GE(wtop, 0);
    EXPECT_GT(wbottom - wtop, 4 * 28) << "a long text in a narrow box takes several lines";
}

// A fitted label (player names) keeps to one line inside its box: whole at its size when it
// fits, smaller when it nearly fits, cut short at a whole character with "…" beyond that.
TEST_F(SceneRendererTest, AFittedLabelStaysOnOneLineInsideItsBox) {
    const std::string ellipsis = "\xE2\x80\xA6";
    auto rupees = [](int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += "\xE2\x82\xB9";  // three bytes each
        return out;
    };
    struct Case {
        const char* what;
        std::string value;
        // Whole means the text is kept in full; smaller means it is drawn below its own size of
        // 20. A shortened text is expected to be smaller too, since shrinking is tried before
        // cutting.
        bool whole, smaller;
    } cases[] = {
        {"short", "Asha", true, false},
        {"a little too wide", "Venkataraman R", true, true},
        {"far too wide", "Venkataramana Subramaniam Iyer of Thanjavur", false, true},
        {"wide characters", rupees(40), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine e{engine::EngineOptions{}};
        auto* label = e.createObject("Name");
        label->transform.size = {160, 32};
        engine::Text& t = label->addText();
        t.value = c.value;
        t.fontSize = 20;
        t.bold = true;
        t.fit = true;
        engine::sdl::OffscreenCanvas canvas(e);
        ASSERT_TRUE(canvas.ready()) << canvas.error();
        // The line as the renderer lays it out: the final text, size and wrapping. Checking it
        // directly gives exact answers that pixels could not.
        const engine::sdl::TextLine line = canvas.scene().lineOf(*label);
        EXPECT_EQ(line.wrapWidth, 0) << "one line";
        EXPECT_LE(canvas.scene().texts().lineWidth(line.text, line.pixelSize, true), 160);
        // The limit is 20 × 3/4 = 15.
        EXPECT_GE(line.pixelSize, 15) << "never below three quarters of its size";
        // Compares both ways: a text that fits must not shrink, and one that does not fit must.
        EXPECT_EQ(line.pixelSize < 20, c.smaller);
        if (c.whole) {
            EXPECT_EQ(line.text, c.value);
        } else {
            // Must stop the test when it fails. The sizes are unsigned, so for a shorter text the
            // subtraction below would wrap round and substr would throw.
            ASSERT_GT(line.text.size(), ellipsis.size());
            EXPECT_EQ(line.text.substr(line.text.size() - ellipsis.size()), ellipsis);
            const std::string head = line.text.substr(0, line.text.size() - ellipsis.size());
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test.
            EXPECT_EQ(c.value.rfind(head, 0), 0u) << "the start of the text: " << line.text;
            // The Latin text has one byte per character, so a cut anywhere is whole. The rupee
            // text has three, so the length of what remains must divide by 3.
            EXPECT_EQ(head.size() % (c.value[0] == 'V' ? 1 : 3), 0u) << "whole characters";
        }
        EXPECT_EQ(t.value, c.value) << "the label keeps its text";
        // Drawn: one line of ink, inside the box (x 280 to 440 on the 720-wide canvas).
        canvas.render();
        // The scan reaches 80 pixels past the box on either side, so that text spilling out is
        // seen.
        auto [top, bottom] = inkRows(canvas, 200, 600, 520, 680, bg());
        ASSERT_GE(top, 0) << "the label drew nothing";
        EXPECT_LE(bottom - top, 30) << "one line";
        // Counts ink outside x 278 to 442, which allows two pixels of soft glyph edge on each side
        // of the box.
        int outside = 0;
        for (int y = 600; y < 680; ++y)
            for (int x = 200; x < 520; ++x)
                if ((x < 278 || x > 442) && !near(at(canvas, x, y), bg())) ++outside;
        EXPECT_EQ(outside, 0) << "no ink beside the box";
    }
}

// A dot takes three bytes in UTF-8, hence the factor of 3. The rupee sign followed by 1 is four
// bytes but two characters, so it gives two dots, or six bytes.
TEST(MaskedText, OneDotPerCharacter) {
    struct Case {
        const char* text;
        size_t dots;
    } cases[] = {{"", 0},
                 {"abc", 3},
                 {"\xE2\x82\xB9"
                  "1",
                  2},
                 {"p@ss w0rd", 9}};
    for (auto& c : cases) EXPECT_EQ(engine::sdl::maskedText(c.text).size(), c.dots * 3) << c.text;
}

TEST(OffscreenPicture, TheStartScreenRendersToARealPicture) {
    engine::SceneHarness h;
    h.load("firstScene");
    std::string file = (std::filesystem::temp_directory_path() /
                        ("kelvora-first-" + std::to_string(::getpid()) + ".png"))
                           .string();
    std::string error;
    ASSERT_TRUE(engine::sdl::saveScreenshot(h.engine(), file, &error)) << error;
    // The file is read back with the image library, so this covers writing the PNG as well as
    // drawing it.
    SDL_Surface* png = IMG_Load(file.c_str());
    ASSERT_NE(png, nullptr) << IMG_GetError();
    EXPECT_EQ(png->w, 720);
    EXPECT_EQ(png->h, 1280);
    // A PNG may load in various pixel layouts. Converting to one 32-bit format lets the loop read
    // each pixel as a single number.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0);
    // Samples every seventh pixel both ways. The mask drops alpha and the low four bits of each
    // channel, so slight shading does not count as a new colour. Pitch is in bytes and may include
    // padding, so a row is pitch / 4 pixels long in memory.
    std::set<Uint32> colours;
    for (int y = 0; y < argb->h; y += 7)
        for (int x = 0; x < argb->w; x += 7)
            colours.insert(static_cast<Uint32*>(argb->pixels)[y * (argb->pitch / 4) + x] &
                           0xF0F0F0);
    EXPECT_GT(colours.size(), 40u) << "the picture is (nearly) one colour";
    SDL_FreeSurface(argb);
    SDL_FreeSurface(png);
    std::filesystem::remove(file);
}
