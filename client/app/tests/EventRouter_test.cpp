// Desktop input reaching the engine: clicks mapped through the letterboxed canvas to the
// object under the pointer, scrolling lists, the back key, typing and the app signals.
#include "platform/sdl/EventRouter.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Behaviour.h"
#include "platform/Engine.h"

using engine::GameObject;
using engine::Vec2;

namespace {

// Both button events are read from the same union member, so one helper serves press and release.
// The caller picks which through the type.
SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Both the whole and the precise notch count are filled in, so the event reads the same whichever
// one is used. NORMAL means the sign is not flipped: negative notches scroll towards the end of a
// list.
SDL_Event wheel(int x, int y, int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.preciseY = float(notches);
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return e;
}

// Only the keycode is set. The scancode and modifiers stay zero, so a test can rely only on
// handling that looks at keysym.sym.
SDL_Event keyDown(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    return e;
}

// The event holds its text in a fixed array, so a longer string is cut to fit and still ends in a
// null.
SDL_Event typed(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    return e;
}

SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// Records the app signals it gets.
class SignalProbe : public engine::Behaviour {
  public:
    // Each signal adds a word and a space, so one comparison checks the order, the number and the
    // kind of signals.
    std::string seen;
    void OnApplicationFocus(bool focused) override { seen += focused ? "focus " : "blur "; }
    void OnApplicationPause(bool paused) override { seen += paused ? "pause " : "resume "; }
};

}  // namespace

class EventRouterTest : public ::testing::Test {
  protected:
    EventRouterTest() {
        // A 900 × 1280 window: the 720-wide canvas sits 90 pixels from the left.
        router.setView(engine::sdl::CanvasView(engine.canvasSize(), 900, 1280));
        // Positions count from the canvas centre (360, 640) with y growing downwards. A therefore
        // covers x 260 to 460 and y 590 to 690, and B covers x 360 to 560. B is created later and
        // so lies on top where they overlap.
        a = button("A", {200, 100}, {0, 0});
        b = button("B", {200, 100}, {100, 0});  // over the right half of A
        cover = engine.createObject("Cover");
        cover->transform.size = {200, 100};
        cover->transform.position = {0, 300};
        cover->addImage();  // blocks taps, takes none
        // It is created after Cover, which would put it in front. Sibling index 0 moves it behind,
        // so that Cover is what the pointer meets first.
        button("UnderCover", {200, 100}, {0, 300})->setSiblingIndex(0);
        field = engine.createObject("Field");
        field->transform.size = {400, 80};
        field->transform.position = {0, -300};
        // The semicolon after each result makes a field that finishes twice show up as two
        // entries.
        field->addInput().onEndEdit.push_back([this](const std::string& t) { ended += t + ";"; });
    }

    // The listener keeps the name pointer itself, so the name must outlive the object; the string
    // literals passed here do.
    GameObject* button(const char* name, Vec2 size, Vec2 pos) {
        GameObject* o = engine.createObject(name);
        o->transform.size = size;
        o->transform.position = pos;
        o->addButton().addListener([this, name] { taps += std::string(name) + " "; });
        return o;
    }

    // A tap needs the press and the release on the same object, so both go to one point.
    void click(int x, int y) {
        router.handle(mouse(SDL_MOUSEBUTTONDOWN, x, y));
        router.handle(mouse(SDL_MOUSEBUTTONUP, x, y));
    }

    // The engine must stay declared before the router. Members are built in declaration order, and
    // the router is handed this engine when it is constructed.
    engine::Engine engine{engine::EngineOptions{}};
    engine::sdl::EventRouter router{engine};
    GameObject *a, *b, *cover, *field;
    std::string taps, ended;
};

TEST_F(EventRouterTest, AClickTapsTheTopmostObjectUnderThePointer) {
    struct Case {
        const char* where;
        // Window coordinates, written as the 90-pixel bar plus the canvas x. The case at x 40
        // falls 50 pixels left of the canvas.
        int x, y;
        const char* tapped;
    } cases[] = {
        {"left half of A", 90 + 300, 640, "A "},
        {"where B covers A", 90 + 400, 640, "B "},
        {"right part of B", 90 + 500, 640, "B "},
        {"empty canvas", 90 + 360, 100, ""},
        {"bar left of the canvas", 40, 640, ""},
        {"under an image that blocks taps", 90 + 360, 940, ""},
    };
    for (auto& c : cases) {
        // The cases share one fixture and compare the whole string, so taps from the case before
        // must go.
        taps.clear();
        click(c.x, c.y);
        EXPECT_EQ(taps, c.tapped) << c.where;
    }
}

TEST_F(EventRouterTest, HighDensityWindowsMapWindowUnitsToPixels) {
    // The window is 450 × 640 units drawn with 900 × 1280 pixels.
    router.setView(engine::sdl::CanvasView(engine.canvasSize(), 900, 1280), 2.0f);
    // The event position is doubled before the bar is taken off: (45 + 180) × 2 − 90 = 360. The
    // click below lands at (45 + 150) × 2 − 90 = 300, the part of A that B leaves open.
    EXPECT_EQ(router.canvasPoint(45 + 180, 320).x, 360);
    click(45 + 150, 320);
    EXPECT_EQ(taps, "A ");
}

TEST_F(EventRouterTest, PressAndReleaseOnDifferentObjectsIsNoTap) {
    router.handle(mouse(SDL_MOUSEBUTTONDOWN, 90 + 300, 640));
    // The release is over empty canvas, so neither A nor anything else may count it as a tap.
    router.handle(mouse(SDL_MOUSEBUTTONUP, 90 + 360, 100));
    EXPECT_EQ(taps, "");
}

TEST_F(EventRouterTest, WheelAndDragScrollTheListUnderThePointerWithinItsContent) {
    GameObject* list = engine.createObject("List");
    list->transform.size = {400, 300};
    list->transform.position = {0, 0};
    // Without padding and spacing, the content height is just the sum of the rows.
    list->addList().padding = 0;
    list->list()->spacing = 0;
    for (int i = 0; i < 5; ++i) {
        GameObject* row = engine.createObject("Row" + std::to_string(i), list);
        row->transform.size = {400, 100};
        row->addButton().addListener([this, i] { taps += "row" + std::to_string(i) + " "; });
    }
    // 500 units of rows in a 300-unit list: it scrolls from 0 to 200.
    router.handle(wheel(90 + 360, 640, -1));
    EXPECT_FLOAT_EQ(list->list()->scroll, 60);
    // One notch is worth 60 units. Ten more would reach 660, so this shows the stop at 200; two
    // notches back then give 200 − 120 = 80.
    for (int i = 0; i < 10; ++i) router.handle(wheel(90 + 360, 640, -1));
    EXPECT_FLOAT_EQ(list->list()->scroll, 200);
    router.handle(wheel(90 + 360, 640, 2));
    EXPECT_FLOAT_EQ(list->list()->scroll, 80);
    router.handle(wheel(90 + 360, 100, 1));  // not over the list
    EXPECT_FLOAT_EQ(list->list()->scroll, 80);

    // Dragging up by 50 scrolls by 50 and is not a tap on the row it started on.
    engine.frame(0.016);
    // With the rows laid out at scroll 80, row2 covers y 610 to 710, so the press lands on a
    // button that would otherwise take a tap.
    router.handle(mouse(SDL_MOUSEBUTTONDOWN, 90 + 360, 640));
    router.handle(motion(90 + 360, 620));
    router.handle(motion(90 + 360, 590));
    router.handle(mouse(SDL_MOUSEBUTTONUP, 90 + 360, 590));
    EXPECT_FLOAT_EQ(list->list()->scroll, 130);
    EXPECT_EQ(taps, "");

    // A row scrolled above the list's top edge takes no tap there.
    engine.frame(0.016);
    // At scroll 130 the list's top edge is at y 490 and row0 lies at 360 to 460. The click at 440
    // is inside row0's box but outside the list. The next one, at 540, hits row1 at 460 to 560.
    click(90 + 360, 640 - 200);
    EXPECT_EQ(taps, "");
    click(90 + 360, 640 - 100);  // the list's first visible row
    EXPECT_EQ(taps, "row1 ");
}

TEST_F(EventRouterTest, TypingGoesToTheFocusedFieldAndEnterFinishes) {
    router.handle(typed("x"));  // nothing open: ignored
    click(90 + 360, 340);       // the field
    // The remaining steps make sense only with the entry open, so the test stops here if it is
    // not.
    ASSERT_TRUE(engine.textEntry().visible());
    router.handle(typed("98"));
    // This sign is three bytes but one character. The single backspace after it must remove all
    // three, or stray bytes would stay between 98 and 7.
    router.handle(typed("\xE2\x82\xB9"));
    router.handle(keyDown(SDLK_BACKSPACE));
    router.handle(typed("7"));
    router.handle(keyDown(SDLK_RETURN));
    EXPECT_FALSE(engine.textEntry().visible());
    EXPECT_EQ(field->input()->text, "987");
    EXPECT_EQ(ended, "987;");
}

TEST_F(EventRouterTest, TappingElsewhereFinishesTheFieldFirst) {
    click(90 + 360, 340);
    router.handle(typed("abc"));
    // One click does two jobs: it closes the open entry and still taps A, so the player need not
    // click twice.
    click(90 + 300, 640);
    EXPECT_EQ(ended, "abc;");
    EXPECT_EQ(taps, "A ");
}

TEST_F(EventRouterTest, EscapeIsTheBackKey) {
    struct Probe : engine::Behaviour {
        int backs = 0;
        void Update() override { backs += engine().input().backPressed(); }
    };
    auto& probe = a->addController<Probe>();
    engine.frame(0.016);
    router.handle(keyDown(SDLK_ESCAPE));
    engine.frame(0.016);
    // A second frame without a new key press. The count stays at 1 only if the back press lasts
    // for a single frame.
    engine.frame(0.016);
    EXPECT_EQ(probe.backs, 1);
}

TEST_F(EventRouterTest, WindowFocusAndMinimisingAreAppSignals) {
    auto& probe = a->addController<SignalProbe>();
    engine.frame(0.016);
    for (Uint8 w :
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MINIMIZED,
          SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED})
        router.handle(windowEvent(w));
    // Five events give four words, because the repeated minimise does not signal a second pause.
    EXPECT_EQ(probe.seen, "blur pause resume focus ");
}

TEST_F(EventRouterTest, ClosingTheWindowQuits) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    // A false result tells the caller's loop to stop; the engine also remembers the request.
    EXPECT_FALSE(router.handle(e));
    EXPECT_TRUE(engine.quitRequested());
}
