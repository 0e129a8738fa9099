// Scene-harness set-up of the Snakes & Ladders screen tests: the real "SnakeGame", a
// signed-in player in memory-only preferences, a stand-in room client that records what the
// screen sends, and a log of the hub events the seats raise.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "api/ApiControllers.h"
#include "api/ApiSettings.h"
#include "api/GameManager.h"
#include "core/GameConstant.h"
#include "core/GameDelegate.h"
#include "core/SecurePlayerPrefs.h"
#include "lobby/LobbyControllers.h"
#include "ludo/LudoControllers.h"
#include "ludo/SeatLookup.h"
#include "match/MatchControllers.h"
#include "matchlink/MatchLinkControllers.h"
#include "matchlink/MatchStatusText.h"
#include "matchlink/tests/FakeRoomClient.h"
#include "platform/ControllerRegistry.h"
#include "platform/GameObject.h"
#include "platform/Preferences.h"
#include "snakes/BasePlay.h"
#include "snakes/GotiScri.h"
#include "snakes/SnakeBoard.h"
#include "snakes/SnakesControllers.h"
#include "startup/StartupControllers.h"
#include "testing/SceneHarness.h"

// The hub events of a match, in order, as short words ("move 14", "ladder 35", "clap"), and
// a count of the clock's last-seconds sound.
struct MatchEvents {
    std::vector<std::string> log;
    int clockSounds = 0;
    // Each handler is bound to this object's address, so the object must stay where it was built.
    // heard keeps the subscriptions; declared last, it is destroyed first, while log still exists.
    MatchEvents() {
        heard.add(GameDelegate::onMoveGoti.subscribe(this, &MatchEvents::move));
        heard.add(GameDelegate::onLadderSound.subscribe(this, &MatchEvents::ladder));
        heard.add(GameDelegate::onSnakeSound.subscribe(this, &MatchEvents::snake));
        heard.add(GameDelegate::onClappingSound.subscribe(this, &MatchEvents::clap));
        heard.add(GameDelegate::onTimerSound.subscribe(this, &MatchEvents::clock));
    }
    void move(int cell) { log.push_back("move " + std::to_string(cell)); }
    void ladder(int cell) { log.push_back("ladder " + std::to_string(cell)); }
    void snake(int cell) { log.push_back("snake " + std::to_string(cell)); }
    void clap() { log.push_back("clap"); }
    // Counted and not logged, so the clock's sound cannot disturb tests that compare the log word
    // for word.
    void clock() { ++clockSounds; }
    SubscriptionSet heard;
};

// SetUp() prepares the stored player, the controllers and the room link before a scene loads;
// open() then brings the table to a started match. Tests feed messages in with says(), run frames,
// and read the outcome through at(), textAt(), events or sent().
class SnakeTable : public ::testing::Test {
  protected:
    // SetUp() stores the same id as PLAYER_ID, which makes 17 the CurrentPlayer seat and leaves
    // Opponent0 to 30.
    static constexpr const char* kLocal = "17";
    static constexpr const char* kOpponent = "30";

    void SetUp() override {
        // The in-memory store and its password come first, because the player's values below are
        // written through them.
        engine::Preferences::shared().openInMemory();
        SecurePlayerPrefs::SetPassword("snakes-test-phrase");
        for (auto [k, v] :
             std::vector<std::pair<const char*, const char*>>{{"PLAYER_ID", kLocal},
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
        auto& registry = engine::ControllerRegistry::global();
        registerApiControllers(registry);
        registerMatchLinkControllers(registry);
        registerStartupControllers(registry);
        registerLobbyControllers(registry);
        registerLudoControllers(registry);
        registerMatchControllers(registry);
        registerSnakesControllers(registry);
        // The caller owns the client; fake only points at it and is null until one is made. A
        // later client replaces the pointer, so sent() reads the newest client's messages.
        engine::RoomClient::setFactory([this] {
            auto c = std::make_unique<FakeRoomClient>();
            fake = c.get();
            return c;
        });
        // Moves with the harness's time; raising awayClock pushes it further ahead without running
        // frames.
        ludo::setMonotonicClock([this] { return awayClock + h.engine().time(); });
        session = &h.engine().createObject("GameManager")->addController<GameManager>();
        session->SnakeServer = {
            {"key", "snakes-key"}, {"ipaddress", "127.0.0.1"}, {"port", "8492"}};
        MatchStatusText::Message = MatchStatusText::Message1 = "";
        // The general reset runs first, so that it cannot undo the three values set below.
        GameConstant::resetMatchSettings();
        GameConstant::GameType = GameConstant::OneToOne;
        GameConstant::UserLimit = 2;
        GameConstant::entryFee = 50;
    }

    void TearDown() override {
        engine::RoomClient::shutdown();
        // The factory and the clock both capture this fixture, which is destroyed after the test;
        // left in place, they would act on a dead object.
        engine::RoomClient::setFactory(nullptr);
        ludo::setMonotonicClock(nullptr);
        GameConstant::resetMatchSettings();
    }

    // Loads the table, lets the link's one-second start pass and seats both players.
    void open() {
        h.load("SnakeGame");
        h.seconds(1.1);
        // sent() follows this pointer unchecked, so seating stops here if no client was made.
        ASSERT_NE(fake, nullptr);
        nlohmann::json data = nlohmann::json::array();
        data.push_back({{"PLAYER_ID", kLocal}, {"DISPLAY_NAME", "asha"}, {"PIC", "AVTAR-3"}});
        data.push_back({{"PLAYER_ID", kOpponent},
                        {"DISPLAY_NAME", "ravi"},
                        {"PIC", ""},
                        {"TOTAL_MATCH", "4"},
                        {"WON_MATCH", 1}});
        says({{"TAG", "ROOM_INFO"}, {"ROOM_DATA", data}});
        says({{"TAG", "START_DEAL"}});
        h.frames(2);
    }
    // Hands the message over as JSON text from "#server", past the fake client, which therefore
    // does not record it. Callers run frames before they check the screen.
    void says(const nlohmann::json& m) { GameDelegate::chatRecived("#server", m.dump()); }
    // Cells travel as text and jump as a boolean: move(kLocal, 8, 34, true) gives LAST_POSITION
    // "8" and TO_POSITION "34". FROM_POSITION is not the starting cell; it stays "1". A first move
    // onto the board has from at -1.
    static nlohmann::json move(const std::string& player, int from, int to, bool jump) {
        return {{"TAG", "MOVE_GOTI"},
                {"PLAYER", player},
                {"FROM_POSITION", "1"},
                {"LAST_POSITION", std::to_string(from)},
                {"TO_POSITION", std::to_string(to)},
                {"jump", jump}};
    }

    // Both seats use the same child names, so the part before the first slash picks the object and
    // the rest is searched below it: "CurrentPlayer/Goti1" finds that seat's own goti. A missing
    // child throws with its path, which fails the test.
    engine::GameObject& at(const std::string& path) const {
        const auto slash = path.find('/');
        if (slash == std::string::npos) return h.object(path);
        engine::GameObject* o =
            h.object(path.substr(0, slash)).findDescendant(path.substr(slash + 1));
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    GotiScri& goti(const std::string& seat) { return *at(seat + "/Goti1").controller<GotiScri>(); }
    engine::Vec2 cellAt(int n) { return SnakeBoard::findCell(h.engine(), n)->worldPosition(); }
    // An object without a text component reads the same as an empty label, whereas a missing child
    // throws in at().
    std::string textAt(const std::string& p) const {
        return at(p).text() ? at(p).text()->value : "";
    }
    // Messages the screen sent, as parsed JSON.
    std::vector<nlohmann::json> sent(const std::string& tag) const {
        std::vector<nlohmann::json> out;
        for (const auto& c : fake->chats) {
            // With exceptions turned off, malformed text parses to a discarded value, which
            // is_object() rejects, so such chats are skipped.
            auto j = nlohmann::json::parse(c, nullptr, false);
            if (j.is_object() && j.value("TAG", "") == tag) out.push_back(j);
        }
        return out;
    }

    engine::SceneHarness h;
    GameManager* session = nullptr;
    FakeRoomClient* fake = nullptr;
    MatchEvents events;
    double awayClock = 0;
};
