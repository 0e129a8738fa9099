// Scene-harness set-up of the Ludo seat and controller tests: the real "GameScene", a signed-in
// player in memory-only preferences, a stand-in room client that records what the seats send, and a
// log of the hub events they raise.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "api/ApiControllers.h"
#include "api/ApiSettings.h"
#include "api/GameManager.h"
#include "core/GameConstantData.h"
#include "core/GameDelegate.h"
#include "core/SecurePlayerPrefs.h"
#include "lobby/LobbyControllers.h"
#include "ludo/BasePlayer.h"
#include "ludo/GameScene.h"
#include "ludo/GotiScript.h"
#include "ludo/LudoControllers.h"
#include "ludo/SeatLookup.h"
#include "match/MatchControllers.h"
#include "matchlink/MatchLinkControllers.h"
#include "matchlink/MatchStatusText.h"
#include "matchlink/tests/FakeRoomClient.h"
#include "platform/ControllerRegistry.h"
#include "platform/GameObject.h"
#include "platform/Preferences.h"
#include "startup/StartupControllers.h"
#include "testing/SceneHarness.h"

// The hub events the seats raise, in order, as short words ("move 39", "close", "cut").
struct SeatEvents {
    std::vector<std::string> log;
    int clockSounds = 0;
    int claps = 0;
    SeatEvents() {
        heard.add(GameDelegate::onClappingSound.subscribe(this, &SeatEvents::clap));
        heard.add(GameDelegate::onMoveGoti.subscribe(this, &SeatEvents::move));
        heard.add(GameDelegate::onCloseGoti.subscribe(this, &SeatEvents::close));
        heard.add(GameDelegate::onCutGotiSound.subscribe(this, &SeatEvents::cut));
        heard.add(GameDelegate::onOpenGotiAction.subscribe(this, &SeatEvents::open));
        heard.add(GameDelegate::onTimerSound.subscribe(this, &SeatEvents::clock));
        heard.add(GameDelegate::onRollDice.subscribe(this, &SeatEvents::roll));
    }
    void move(int cell) { log.push_back("move " + std::to_string(cell)); }
    void close() { log.push_back("close"); }
    void cut() { log.push_back("cut"); }
    void open() { log.push_back("open"); }
    void clock() { ++clockSounds; }
    void clap() { ++claps; }
    void roll(const std::string& v) { log.push_back("roll " + v); }
    int moves() const {
        int n = 0;
        for (const auto& e : log) n += e.rfind("move", 0) == 0;
        return n;
    }
    SubscriptionSet heard;
};

class LudoTable : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Preferences::shared().openInMemory();
        SecurePlayerPrefs::SetPassword("ludo-test-phrase");
        for (auto [k, v] :
             std::vector<std::pair<const char*, const char*>>{{"PLAYER_ID", "17"},
                                                              {"TOKEN", "tok-17"},
                                                              {"PLAYER_COIN", "250"},
                                                              {"PLAYER_NAME", "asha"},
                                                              {"PLAYER_IMAGE", "AVTAR-3"},
                                                              {"PRIVATE_TABLE_TYPE", "ghjghg"},
                                                              {"FACEBOOK_FRIEND", ""}})
            SecurePlayerPrefs::SetString(k, v);
        ApiSettings s;
        s.apiBaseUrl = "http://api.test";
        s.secondApiBaseUrl = "http://api.test/app/v2.7/";
        ApiSettings::setCurrent(s);
        registerApiControllers(engine::ControllerRegistry::global());
        registerMatchLinkControllers(engine::ControllerRegistry::global());
        registerStartupControllers(engine::ControllerRegistry::global());
        // The friends'-table panels of the match screen are the lobby's controllers.
        registerLobbyControllers(engine::ControllerRegistry::global());
        registerLudoControllers(engine::ControllerRegistry::global());
        registerMatchControllers(engine::ControllerRegistry::global());
        engine::RoomClient::setFactory([this] {
            auto c = std::make_unique<FakeRoomClient>();
            fake = c.get();
            return c;
        });
        ludo::setMonotonicClock([this] { return awayClock + h.engine().time(); });
        // Created before the screen, so the screen's own session object gives way to it.
        session = &h.engine().createObject("GameManager")->addController<GameManager>();
        session->LudoServer = {{"key", "ludo-key"}, {"ipaddress", "127.0.0.1"}, {"port", "8491"}};
        MatchStatusText::Message = MatchStatusText::Message1 = "";
        GameConstantData::resetMatchSettings();
        GameConstantData::GameType = GameConstantData::OneToOne;
        GameConstantData::UserLimit = 2;
    }

    void TearDown() override {
        engine::RoomClient::shutdown();
        engine::RoomClient::setFactory(nullptr);
        ludo::setMonotonicClock(nullptr);
        GameConstantData::resetMatchSettings();
    }

    // Loads the table and lets the link's one-second start pass, so sends reach `fake`.
    void open() {
        h.load("GameScene");
        h.seconds(1.1);
        ASSERT_NE(fake, nullptr);
    }
    // One match message from the room server, through the hub as the link hands it on.
    void says(const nlohmann::json& m) { GameDelegate::chatRecived("#server", m.dump()); }
    // Seats the local player (17, colour `mine`) and opponents by colour.
    void seat(int mine, std::vector<std::pair<std::string, int>> others) {
        nlohmann::json data = nlohmann::json::array();
        data.push_back({{"PLAYER_ID", "17"},
                        {"COLOR", std::to_string(mine)},
                        {"DISPLAY_NAME", "asha"},
                        {"PIC", "AVTAR-3"}});
        for (auto& [id, color] : others)
            data.push_back({{"PLAYER_ID", id},
                            {"COLOR", color},
                            {"DISPLAY_NAME", "p" + id},
                            {"PIC", ""},
                            {"TOTAL_MATCH", "4"},
                            {"WON_MATCH", 1}});
        says({{"TAG", "ROOM_INFO"}, {"ROOM_DATA", data}});
        h.frames(2);
    }
    // An object below another, by "Parent/child" (the seats share their children's names).
    engine::GameObject& at(const std::string& path) const {
        const auto slash = path.find('/');
        if (slash == std::string::npos) return h.object(path);
        engine::GameObject* o =
            h.object(path.substr(0, slash)).findDescendant(path.substr(slash + 1));
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    std::string textAt(const std::string& p) const {
        return at(p).text() ? at(p).text()->value : "";
    }
    bool shownAt(const std::string& p) const { return at(p).activeInHierarchy(); }
    engine::Color colorAt(const std::string& p) const {
        auto& o = at(p);
        return o.text() ? o.text()->color : o.image() ? o.image()->color : engine::Color{};
    }
    std::string spriteAt(const std::string& p) const {
        return at(p).image() ? at(p).image()->sprite : "";
    }
    BasePlayer& seatOf(const std::string& name) { return h.controller<BasePlayer>(name); }
    GotiScript& goti(const std::string& path) { return *at(path).controller<GotiScript>(); }
    // Messages the local seat sent, as parsed JSON.
    std::vector<nlohmann::json> sent(const std::string& tag) const {
        std::vector<nlohmann::json> out;
        for (const auto& c : fake->chats) {
            auto j = nlohmann::json::parse(c, nullptr, false);
            if (j.is_object() && j.value("TAG", "") == tag) out.push_back(j);
        }
        return out;
    }

    engine::SceneHarness h;
    GameManager* session = nullptr;
    FakeRoomClient* fake = nullptr;
    SeatEvents events;
    double awayClock = 0;  // added to the virtual time by the monotonic clock
};
