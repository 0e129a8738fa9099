// Test fixture pieces for the API channel and the session state: a headless engine with a
// few empty screens, the long-lived channel and session objects, an in-memory preference
// store and a loopback HTTP server pumped with the engine's frames.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/APIManager.h"
#include "api/ApiSettings.h"
#include "api/GameManager.h"
#include "core/GameDelegate.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Preferences.h"
#include "testing/HttpTestServer.h"
#include "testing/SceneHarness.h"

namespace apitest {

inline const std::string kClientKey = "TESTKEY-0123456789abcdefghijklmnopqrstuvwxyzABCD";

// An assets folder holding an empty scene for every screen of the build order.
inline std::string emptyScenesRoot() {
    static const std::string root = [] {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("kelvora-api-scenes-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "scenes");
        const std::string scenes = engine::Resources::defaultRoot() + "/scenes";
        std::filesystem::copy_file(scenes + "/build-order.txt", dir / "scenes" / "build-order.txt",
                                   std::filesystem::copy_options::overwrite_existing);
        for (const auto& name : engine::SceneLibrary::readBuildOrder(scenes)) {
            std::ofstream(dir / "scenes" / (name + ".json"))
                << R"({"objects":[{"name":")" << name << R"(Root"}]})";
        }
        return dir.string();
    }();
    return root;
}

// Collects the refresh-done events it hears while subscribed.
struct RefreshListener {
    std::vector<std::pair<std::string, bool>> events;
    std::function<void()> onEvent;  // runs inside the handler (a test may make it throw)
    RefreshListener()
        : subscription(
              GameDelegate::onUserVerificationDone.subscribe(this, &RefreshListener::heard)) {}
    void heard(const std::string& message, bool status) {
        events.push_back({message, status});
        if (onEvent) onEvent();
    }
    Subscription subscription;
};

class World {
  public:
    // Talks to the loopback test server, or to the server the settings name when given.
    explicit World(engine::testing::HttpTestServer::Handler handler,
                   const std::string& scene = "firstScene", const ApiSettings* settings = nullptr)
        : harness(emptyScenesRoot()), server(std::move(handler)) {
        engine::Preferences::shared().openInMemory();
        SecurePlayerPrefs::SetPassword("TESTPHRASE_AB");
        ApiSettings s;
        s.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server.port());
        s.uploadsBaseUrl = s.apiBaseUrl + "/kelvora/admin/uploads/";
        s.clientKey = kClientKey;
        ApiSettings::setCurrent(settings ? *settings : s);
        auto& e = harness.engine();
        e.device().setAppVersion("3.4.1");
        e.device().setDeviceId("device-77");
        pumpId = e.addPump([this] { server.pump(); });
        harness.load(scene);
        api = &e.createObject("APIManager")->addController<APIManager>();
        session = &e.createObject("GameManager")->addController<GameManager>();
        harness.frames(1);
    }
    ~World() { harness.engine().removePump(pumpId); }

    engine::Engine& engine() { return harness.engine(); }

    // Sends a request through the channel and runs frames until its callback has run.
    std::pair<bool, std::string> call(ApiForm form, int guardMs = 10000) {
        std::optional<std::pair<bool, std::string>> got;
        api->startRequest(std::move(form), [&got](bool status, const std::string& body) {
            got = std::make_pair(status, body);
        });
        runUntil([&] { return got.has_value(); }, guardMs);
        return got.value_or(std::make_pair(false, std::string("no reply")));
    }

    // Runs frames (with a real pause, since HTTP runs on the wall clock) until pred() holds;
    // returns the frames run.
    int runUntil(const std::function<bool()>& pred, int guardMs = 5000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
        int frames = 0;
        while (!pred() && std::chrono::steady_clock::now() < until) {
            harness.frames(1);
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        harness.frames(1);  // let an end-of-frame scene load happen
        return frames;
    }

    engine::SceneHarness harness;
    engine::testing::HttpTestServer server;
    APIManager* api = nullptr;
    GameManager* session = nullptr;
    int pumpId = 0;
};

// Replies with a fixed body to every request.
inline engine::testing::HttpTestServer::Handler replyWith(std::string body, int status = 200) {
    return [body, status](const engine::testing::TestHttpRequest&) {
        return engine::testing::TestHttpReply{status, body};
    };
}

}  // namespace apitest
