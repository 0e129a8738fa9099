/*
 * Turns the parsed command line into one run of the client and an exit code. run() deals with
 * refused options, help and version first, then loads the settings, opens the preferences, starts
 * SDL, builds the engine and hands over to one of four ways of running. The order matters: the
 * settings give the preference path, downloaded pictures lie beside that file, and the engine must
 * be gone before SDL shuts down. Code 2 stands for bad options, settings, preferences or scene,
 * and 1 for a missing display, window or picture; autoplay returns its own code.
 */
#include "app/App.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "app/Autoplay.h"
#include "app/Controllers.h"
#include "platform/ControllerRegistry.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "platform/RoomClient.h"
#include "platform/Settings.h"
#include "platform/sdl/DesktopWindow.h"
#include "platform/sdl/OffscreenCanvas.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlDevice.h"
#ifdef KELVORA_WITH_CORE
#include "core/SecurePlayerPrefs.h"
#endif

namespace {
constexpr double kFrame = 1.0 / 60.0;
constexpr double kMaxFrame = 0.1;  // a stalled frame is not replayed as one huge step

// A variable set to an empty string counts as unset here; a value the user chose is kept.
void setDefaultEnv(const char* name, const char* value) {
    if (const char* v = std::getenv(name); !v || !*v) setenv(name, value, 1);
}

// SDL and its helper libraries for the life of the app.
struct SdlSession {
    explicit SdlSession(bool video) {
        // Without video only events and timers start. A failure is printed and the constructor
        // still completes, so run() goes on.
        if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER | (video ? SDL_INIT_VIDEO : 0)) != 0)
            std::cerr << "SDL did not start: " << SDL_GetError() << "\n";
        IMG_Init(IMG_INIT_PNG);
        TTF_Init();
    }
    ~SdlSession() {
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }
};
}  // namespace

App::App(AppOptions options) : options_(std::move(options)) {}
// Defined here because the header only forward-declares Engine, and unique_ptr needs the full type
// to delete it.
App::~App() = default;

int App::run() {
    // A refused command line wins over --help and --version, even when those were given too.
    if (!options_.error.empty()) {
        std::cerr << "kelvora: " << options_.error << "\n(see kelvora --help)\n";
        return 2;
    }
    if (options_.help) {
        std::cout << appUsage();
        return 0;
    }
    if (options_.version) {
        std::cout << "kelvora " << KELVORA_VERSION << "\n";
        return 0;
    }
    if (!loadSettings() || !openPreferences()) return 2;

    bool offscreen = options_.headless || !options_.screenshot.empty();
    // Settled before SdlSession is built, since SDL reads the driver variables below when it
    // starts.
    windowMode_ = !offscreen && engine::sdl::displayAvailable();
    if (!windowMode_) {
        // No window: nothing may reach for a display or a sound card.
        setDefaultEnv("SDL_VIDEODRIVER", "offscreen");
        setDefaultEnv("SDL_RENDER_DRIVER", "software");
        setDefaultEnv("SDL_AUDIODRIVER", "dummy");
    }
    // An autoplay script needs no window, so without a display it still runs; a plain start stops
    // here.
    if (!offscreen && !windowMode_ && options_.autoplay.empty()) {
        std::cerr << "kelvora: no display to open a window on (DISPLAY is not set).\n"
                     "Use --screenshot out.png for a picture of the screen, or --headless.\n";
        return 1;
    }

    SdlSession sdl(windowMode_);
    setUpEngine();
    int code;
    // A scene that could not be loaded shows only as a different active scene. From here on each
    // branch sets code instead of returning, so the shutdown below is reached.
    if (engine_->activeScene() != options_.scene) {
        std::cerr << "kelvora: no scene " << options_.scene << " under "
                  << engine_->library().root() << "\n";
        code = 2;
    } else if (!options_.screenshot.empty()) {
        code = runScreenshot();
    } else if (!options_.autoplay.empty() && !windowMode_) {
        code = runAutoplay(*engine_, options_.autoplay);
    } else if (windowMode_) {
        code = runWindow();
    } else {
        code = runHeadless();
    }
    engine::RoomClient::shutdown();  // the room connection goes with its engine's pump
    // engine_ is a member and would otherwise outlive the local sdl object.
    engine_.reset();                 // controllers and sounds go before SDL does
    return code;
}

bool App::loadSettings() {
    auto& settings = engine::Settings::global();
    std::string file =
        options_.configFile.empty() ? engine::Settings::defaultFile() : options_.configFile;
    std::string error;
    if (!settings.load(file, &error)) {
        // Only a file the user named is a hard error; the checkout's default may be absent.
        std::cerr << "kelvora: " << error << "\n";
        if (!options_.configFile.empty()) return false;
    }
    for (auto& [key, value] : options_.overrides) settings.set(key, value);
    // --prefs beats prefs_path from the file or from --set, and the per-user default is used only
    // when neither gives one.
    if (!options_.prefsPath.empty() || !settings.has("prefs_path"))
        settings.set("prefs_path",
                     options_.prefsPath.empty() ? defaultPrefsPath() : options_.prefsPath);
#ifdef KELVORA_WITH_CORE
    // Comes after the overrides, so a pass phrase given with --set is the one used.
    SecurePlayerPrefs::SetPassword(settings.get("pref_pass_phrase"));
#endif
    return true;
}

bool App::openPreferences() {
    std::filesystem::path path = engine::Settings::global().get("prefs_path");
    std::error_code ec;
    // The error code keeps a failed create from throwing; the result of open() below decides.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (!engine::Preferences::shared().open(path)) {
        std::cerr << "kelvora: cannot read the preference file " << path.string() << "\n";
        return false;
    }
    return true;
}

void App::setUpEngine() {
    auto& settings = engine::Settings::global();
    engine_ = std::make_unique<engine::Engine>(engine::EngineOptions{});
    engine_->log().echoToStderr(true);
    // Pictures fetched for this player stay beside the player's preference file.
    std::filesystem::path prefs = settings.get("prefs_path");
    // With /data/prefs.json the folder is /data/pictures; a bare file name gives ./pictures.
    engine_->resources().setDownloadFolder(
        (prefs.has_parent_path() ? prefs.parent_path() : std::filesystem::path(".")) / "pictures");
    auto device = std::make_unique<engine::sdl::SdlDevice>(windowMode_);
    if (settings.has("app_version")) device->setAppVersion(settings.get("app_version"));
    if (settings.has("device_id")) device->setDeviceId(settings.get("device_id"));
    engine_->setDevice(std::move(device));
    engine_->setAudio(
        std::make_unique<engine::sdl::SdlAudio>(engine_->resources(), engine_->log()));
    registerAllControllers(engine::ControllerRegistry::global());
    // Last, so that the device, the audio and the controllers are in place when the first scene
    // loads.
    engine_->loadSceneNow(options_.scene);
}

void App::runVirtualFrames(int minFrames) {
    long limit = options_.frames >= 0 ? options_.frames : -1;
    if (options_.wait >= 0) {
        // Half a frame is added so that the cast rounds to the nearest count: --wait 2 gives 120
        // frames. When --frames is given as well, the larger count applies.
        long byTime = long(options_.wait / kFrame + 0.5);
        limit = limit < 0 ? byTime : std::max(limit, byTime);
    }
    if (limit < 0) limit = minFrames;
    Uint64 start = SDL_GetTicks64();
    for (long i = 0; (limit < 0 || i < limit) && !engine_->quitRequested(); ++i) {
        engine_->frame(kFrame);
        // Due times count from the start and not from the previous frame, so rounding does not add
        // up: the first frames end at 16 and 33 ms. After a slow frame the next ones run without a
        // delay until they catch up.
        Uint64 due = start + Uint64((i + 1) * kFrame * 1000);
        Uint64 now = SDL_GetTicks64();
        if (due > now) SDL_Delay(Uint32(due - now));
    }
}

int App::runScreenshot() {
    runVirtualFrames(1);
    std::string error;
    if (!engine::sdl::saveScreenshot(*engine_, options_.screenshot, &error)) {
        std::cerr << "kelvora: screenshot failed: " << error << "\n";
        return 1;
    }
    std::cout << "Wrote " << options_.screenshot << " (" << engine_->activeScene() << " after "
              << engine_->frameCount() << " frames)" << std::endl;
    return 0;
}

int App::runHeadless() {
    std::cout << "Running " << options_.scene << " headless" << std::endl;
    runVirtualFrames(-1);
    std::cout << "Stopped after " << engine_->frameCount() << " frames on "
              << engine_->activeScene() << std::endl;
    return 0;
}

int App::runWindow() {
    engine::sdl::DesktopWindow window(*engine_, "Kelvora", 450, 800);
    if (!window.ready()) {
        std::cerr << "kelvora: cannot open a window: " << window.error() << "\n";
        return 1;
    }
    if (!options_.autoplay.empty()) {
        // The driver runs the frames; the window shows them at most 60 times a second.
        Uint64 lastDraw = 0;
        // The pump refers to window and lastDraw in this function, so no frame may run once it has
        // returned; run() only shuts down and drops the engine after that.
        engine_->addPump([&] {
            Uint64 now = SDL_GetTicks64();
            if (now - lastDraw < 16) return;
            lastDraw = now;
            // Closing the window becomes a quit request, which the autoplay driver checks for.
            if (!window.pollEvents()) engine_->quit();
            window.draw();
        });
        return runAutoplay(*engine_, options_.autoplay);
    }
    Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    long frames = 0;
    bool keptAwake = false;
    while (window.pollEvents()) {
        Uint64 now = SDL_GetPerformanceCounter();
        // After a two-second stall the engine advances by 0.1 s, not by 2.
        double dt = std::min(kMaxFrame, double(now - last) / double(freq));
        last = now;
        engine_->frame(dt);
        if (engine_->quitRequested()) break;
        // The screen saver is switched only when the device's wish changes, not on each frame.
        if (engine_->device().keepAwake() != keptAwake) {
            keptAwake = !keptAwake;
            keptAwake ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
        }
        window.draw();
        ++frames;
        // Checked after drawing, so at least one frame is shown; with both limits given, the first
        // one reached ends the loop.
        if (options_.frames >= 0 && frames >= options_.frames) break;
        if (options_.wait >= 0 && engine_->time() >= options_.wait) break;
        // Vsync paces the loop where it works; elsewhere sleep out the rest of the frame.
        double spent = double(SDL_GetPerformanceCounter() - now) / double(freq);
        // A frame that took 5 ms sleeps for 11 ms. Within 2 ms of the target no delay is made, as
        // SDL_Delay may sleep longer than asked.
        if (spent < kFrame - 0.002) SDL_Delay(Uint32((kFrame - spent) * 1000));
    }
    return 0;
}
