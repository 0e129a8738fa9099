// Shared pieces of the screen tests: the real scene files on a headless engine, the long-
// lived channel and session objects those scenes bring, an in-memory preference store and a
// loopback API server whose replies each test scripts by operation ("TAG").
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "account/AccountControllers.h"
#include "api/APIManager.h"
#include "api/ApiControllers.h"
#include "api/ApiSettings.h"
#include "api/GameManager.h"
#include "core/GameConstant.h"
#include "core/GameConstantData.h"
#include "core/PopUpScript.h"
#include "core/SecurePlayerPrefs.h"
#include "lobby/LobbyControllers.h"
#include "platform/ControllerRegistry.h"
#include "platform/Preferences.h"
#include "startup/LoadingPanel.h"
#include "startup/StartupControllers.h"
#include "testing/GameManagerFixture.h"
#include "testing/HttpTestServer.h"
#include "testing/SceneHarness.h"
#include "wallet/WalletControllers.h"

namespace screentest {

using Fields = std::vector<std::pair<std::string, std::string>>;

inline std::string fieldOf(const Fields& form, const std::string& name) {
    for (const auto& [k, v] : form)
        if (k == name) return v;
    return "";
}

// A reply envelope.
inline std::string reply(const std::string& status, const std::string& message = "",
                         const nlohmann::json& data = nullptr) {
    nlohmann::json j{{"status", status}, {"message", message}};
    if (!data.is_null()) j["data"] = data;
    return j.dump();
}

// A signed-in user's "USER_INFO" reply, with the notice and advert switched as asked.
inline std::string userInfo(bool notice = false, const std::string& adImage = "") {
    nlohmann::json j = fullUserInfoReply();
    auto& c = j["data"]["game_constrains"];
    c["NoticeBoard"] = notice ? 1 : 0;
    c["ads_image"] = adImage;
    return j.dump();
}

class World {
  public:
    // Scripted replies by operation; an operation without one gets no answer at all, so
    // the test sees what the screen does while it waits. Every request is recorded.
    std::map<std::string, std::function<std::optional<std::string>(const Fields&)>> replies;
    std::vector<Fields> requests;
    // Operations answered with HTTP 503: the channel reports a transport failure.
    std::set<std::string> failing;

    // assetsRoot "": this checkout's assets.
    explicit World(const std::string& assetsRoot = "")
        : h(assetsRoot),
          server([this](const engine::testing::TestHttpRequest& r)
                     -> std::optional<engine::testing::TestHttpReply> {
              requests.push_back(r.form);
              if (failing.count(fieldOf(r.form, "TAG")))
                  return engine::testing::TestHttpReply{503, "unavailable", "text/plain"};
              auto it = replies.find(fieldOf(r.form, "TAG"));
              if (it == replies.end()) return std::nullopt;
              auto body = it->second(r.form);
              if (!body) return std::nullopt;
              return engine::testing::TestHttpReply{200, *body};
          }) {
        static const bool registered = [] {
            auto& r = engine::ControllerRegistry::global();
            registerApiControllers(r);
            registerStartupControllers(engine::ControllerRegistry::global());
            registerAccountControllers(engine::ControllerRegistry::global());
            registerLobbyControllers(engine::ControllerRegistry::global());
            registerWalletControllers(r);
            return true;
        }();
        (void)registered;
        engine::Preferences::shared().openInMemory();
        SecurePlayerPrefs::SetPassword("TESTPHRASE_AB");
        ApiSettings s;
        s.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server.port());
        s.uploadsBaseUrl = s.apiBaseUrl + "/kelvora/admin/uploads/";
        s.clientKey = "TESTKEY-0123456789abcdefghijklmnopqrstuvwxyzABCD";
        ApiSettings::setCurrent(s);
        GameConstantData::resetMatchSettings();
        GameConstant::resetMatchSettings();
        LoadingPanel::serverConnected = true;
        if (std::getenv("KELVORA_TEST_LOG")) h.log().echoToStderr(true);
        pumpId = h.engine().addPump([this] { server.pump(); });
    }
    ~World() { h.engine().removePump(pumpId); }

    // Replies with a fixed body to every request of the operation.
    void on(const std::string& tag, std::string body) {
        replies[tag] = [body](const Fields&) { return std::optional<std::string>(body); };
    }
    // Requests of one operation, in the order they arrived.
    std::vector<Fields> sent(const std::string& tag) const {
        std::vector<Fields> out;
        for (const auto& f : requests)
            if (fieldOf(f, "TAG") == tag) out.push_back(f);
        return out;
    }
    std::vector<std::string> tags() const {
        std::vector<std::string> out;
        for (const auto& f : requests) out.push_back(fieldOf(f, "TAG"));
        return out;
    }

    // Runs frames with short real pauses (HTTP runs on the wall clock) until pred holds.
    bool waitFor(const std::function<bool()>& pred, int guardMs = 5000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > until) return false;
            h.frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        h.frames(2);  // let an end-of-frame scene load happen
        return true;
    }
    // Lets pending replies arrive for a while, whatever they do.
    void settle(int ms = 150) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            h.frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    APIManager& api() const { return *APIManager::getInstance(); }
    bool overlayUp() const { return APIManager::getInstance()->overlayShown(); }
    // The text of the API channel's message pop-up, "" when it is not shown.
    std::string popUp() const {
        auto* p = APIManager::getInstance()->PopUp;
        return p && p->gameObject().activeInHierarchy() ? p->text() : "";
    }
    // The text of the shown toast pop-up (the object tagged "PopUp" on the screen).
    std::string toast() {
        for (auto* o : h.engine().findAllWithTag("PopUp")) {
            if (o->longLived()) continue;
            if (auto* label = o->findDescendant("msgText"); label && label->text())
                return label->text()->value;
        }
        return "";
    }

    engine::SceneHarness h;
    engine::testing::HttpTestServer server;
    int pumpId = 0;
};

}  // namespace screentest
