// Scene-harness set-up shared by the match link tests: a signed-in player in memory-only
// preferences, a session with both server entries, a stand-in room client, and a recorder
// of the hub events the links raise.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "api/ApiSettings.h"
#include "api/GameManager.h"
#include "core/GameConstant.h"
#include "core/GameConstantData.h"
#include "core/GameDelegate.h"
#include "core/SecurePlayerPrefs.h"
#include "matchlink/MatchLinkControllers.h"
#include "matchlink/MatchStatusText.h"
#include "matchlink/tests/FakeRoomClient.h"
#include "platform/Behaviour.h"
#include "platform/ControllerRegistry.h"
#include "platform/Preferences.h"
#include "testing/SceneHarness.h"

// The local seat of the Snakes & Ladders screen, as far as the link uses it.
struct SeatStandIn : engine::Behaviour {
    int stops = 0;
    SeatStandIn() {
        action("StopAction", [this] { ++stops; });
    }
};

// Every hub event a link raises.
struct HubRecorder {
    // Connection changes in the order raised: connect code 8 adds true, codes 1, 5 and 9 add
    // false, and code 0 adds nothing.
    std::vector<bool> socket;
    // Sender first, then the raw text, so a test can check who a message came from as well as what
    // it said.
    std::vector<std::pair<std::string, std::string>> messages;
    std::vector<std::string> tableCodes;
    std::vector<std::pair<std::string, std::array<int, 3>>> syncs;

    // The handlers are bound to this object's address, so the recorder has to stay where it was
    // built for as long as the subscriptions live.
    HubRecorder() {
        heard.add(GameDelegate::onSocketConnectionChange.subscribe(this, &HubRecorder::onSocket));
        heard.add(GameDelegate::onRecivedMassage.subscribe(this, &HubRecorder::onMessage));
        heard.add(GameDelegate::onSendTableCode.subscribe(this, &HubRecorder::onTableCode));
        heard.add(GameDelegate::onPlayerSyncronized.subscribe(this, &HubRecorder::onSync));
    }
    // Empties the records but leaves the subscriptions in place, so recording goes on with the
    // next event.
    void clear() {
        socket.clear();
        messages.clear();
        tableCodes.clear();
        syncs.clear();
    }
    void onSocket(bool c) { socket.push_back(c); }
    void onMessage(const std::string& s, const std::string& m) { messages.emplace_back(s, m); }
    void onTableCode(const std::string& c) { tableCodes.push_back(c); }
    void onSync(const std::string& id, const std::array<int, 3>& v) { syncs.emplace_back(id, v); }
    // Declared last, so it is destroyed first, while the vectors that the handlers write to still
    // exist.
    SubscriptionSet heard;
};

class LinkTest : public ::testing::Test {
  protected:
    static std::string assets() {
        return std::string(KELVORA_SOURCE_ROOT) + "/client/matchlink/tests/data";
    }

    void SetUp() override {
        // Has to come before the first SetString, so that the test values go to memory and not to
        // the stored preferences.
        engine::Preferences::shared().openInMemory();
        SecurePlayerPrefs::SetPassword("link-test-phrase");
        for (auto [k, v] :
             std::vector<std::pair<const char*, const char*>>{{"PLAYER_ID", "17"},
                                                              {"TOKEN", "tok-17"},
                                                              {"PLAYER_COIN", "250"},
                                                              {"PLAYER_NAME", "asha"},
                                                              {"PLAYER_IMAGE", "AVTAR-3"},
                                                              {"PRIVATE_TABLE_TYPE", "ghjghg"},
                                                              {"OFFLINE", ""},
                                                              {"ROOM_ID", ""}})
            SecurePlayerPrefs::SetString(k, v);
        ApiSettings s;
        s.apiBaseUrl = "http://api.test";
        s.secondApiBaseUrl = "http://api.test/app/v2.7/";
        ApiSettings::setCurrent(s);
        registerMatchLinkControllers(engine::ControllerRegistry::global());
        engine::ControllerRegistry::global().add<SeatStandIn>("SeatStandIn");
        // The returned pointer owns the client and fake only looks at it. It stays null until a
        // link asks for a client, so a test must load a scene and let the start delay pass before
        // using it.
        engine::RoomClient::setFactory([this] {
            auto c = std::make_unique<FakeRoomClient>();
            fake = c.get();
            return c;
        });
        session = &h.engine().createObject("GameManager")->addController<GameManager>();
        // One port is text and the other a number on purpose: the connect tests expect 8491 and
        // 8492, so both forms have to be read.
        session->LudoServer = {{"key", "ludo-key"}, {"ipaddress", "127.0.0.1"}, {"port", "8491"}};
        session->SnakeServer = {{"key", "snake-key"}, {"ipaddress", "127.0.0.1"}, {"port", 8492}};
        // These texts are static and would otherwise carry over from the test before.
        MatchStatusText::Message = MatchStatusText::Message1 = "";
    }

    // Runs before the fixture's members are destroyed. The client, the factory and the match
    // settings are shared by the whole process, so they are put back here for the next test; the
    // factory lambda also holds this fixture's address.
    void TearDown() override {
        engine::RoomClient::shutdown();
        engine::RoomClient::setFactory(nullptr);
        GameConstantData::resetMatchSettings();
        GameConstant::resetMatchSettings();
    }

    // Loads the scene and lets the link's one-second start pass.
    void start(const std::string& scene) {
        // A test may call this again to open another scene in the same harness. The 1.1 seconds go
        // just past the link's delay, and clearing the hub last means that a test sees only the
        // events it causes itself.
        h.load(scene);
        h.seconds(1.1);
        hub.clear();
    }
    // Delivers what the stand-in client was told to report.
    void deliver() { h.frames(1); }
    // Speaks as "#server", the sender that the link accepts game messages from, and returns after
    // the frame that handles the text.
    void serverSays(const std::string& text) {
        fake->chat("#server", text);
        deliver();
    }

    // Declared before hub, so the harness and its scene are destroyed after the recorder.
    engine::SceneHarness h{assets()};
    GameManager* session = nullptr;
    FakeRoomClient* fake = nullptr;
    HubRecorder hub;
};
