// The real "GameScene" on a headless engine with a stand-in room client: a signed-in local
// player "17", match messages raised on the event hub as the match link would, and what the
// screen sends read back from the stand-in.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApiControllers.h"
#include "ApiSettings.h"
#include "ControllerRegistry.h"
#include "FakeRoomClient.h"
#include "GameConstantData.h"
#include "GameDelegate.h"
#include "GameManager.h"
#include "GotiScript.h"
#include "LudoControllers.h"
#include "MatchLinkControllers.h"
#include "Preferences.h"
#include "SceneHarness.h"
#include "SecurePlayerPrefs.h"
#include "StartupControllers.h"

class LudoScreenTest : public ::testing::Test {
  protected:
    static constexpr const char* kLocal = "17";

    void SetUp() override {
        engine::Preferences::shared().openInMemory();
        SecurePlayerPrefs::SetPassword("ludo-test-phrase");
        SecurePlayerPrefs::SetString("PLAYER_ID", kLocal);
        SecurePlayerPrefs::SetString("PLAYER_NAME", "asha");
        SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "");
        ApiSettings s;
        s.apiBaseUrl = "http://api.test";
        s.secondApiBaseUrl = "http://api.test/app/v2.7/";
        ApiSettings::setCurrent(s);
        auto& r = engine::ControllerRegistry::global();
        registerApiControllers(r);
        registerStartupControllers();
        registerMatchLinkControllers();
        registerLudoControllers(r);
        engine::RoomClient::setFactory([this] {
            auto c = std::make_unique<FakeRoomClient>();
            fake = c.get();
            return c;
        });
        GameConstantData::GameType = GameConstantData::Practice;
        // The session lives on; the scene's own copy removes itself.
        auto* session = &h.engine().createObject("GameManager")->addController<GameManager>();
        session->LudoServer = {{"key", "ludo-key"}, {"ipaddress", "127.0.0.1"}, {"port", "8491"}};
        h.load("GameScene");
        h.seconds(1.1);  // the link starts its room client one second after the screen shows
        ASSERT_NE(fake, nullptr);
        fake->clearCalls();
    }

    void TearDown() override {
        engine::RoomClient::shutdown();
        engine::RoomClient::setFactory(nullptr);
        GameConstantData::resetMatchSettings();
    }

    // A match message as the link hands it to the screen.
    void say(const std::string& json) {
        GameDelegate::chatRecived("#server", json);
        h.frames(1);
    }

    // The goti `n` of a seat; the local seat's gotis belong to "17" on the Player1 path.
    GotiScript& goti(const std::string& seat, int n) {
        auto* g = h.object(seat).findDescendant("Goti" + std::to_string(n));
        if (!g || !g->controller<GotiScript>()) throw std::runtime_error("no goti " + seat);
        return *g->controller<GotiScript>();
    }
    // Seats a player the way the seat does: owner id, numbers 1-4 and the seat's path.
    void own(const std::string& seat, const std::string& player, const std::string& tag) {
        h.object(seat).setActive(true);
        h.frames(1);
        for (int n = 1; n <= 4; ++n) {
            GotiScript& g = goti(seat, n);
            g.playerName = player;
            g.index = n;
            g.updateData(tag);
        }
    }
    // Puts a goti on a position at once, as a resynchronisation does.
    void place(GotiScript& g, int position) {
        g.currentPosition = position;
        g.CellNumber = g.cellOf(position);
        if (g.CellNumber > 0)
            g.gameObject().setWorldPosition(h.object(std::to_string(g.CellNumber)).worldPosition());
        else
            g.gameObject().setWorldPosition(g.InitialPositionVector);
    }

    std::vector<std::string> sent() const {
        return fake ? fake->chats : std::vector<std::string>{};
    }

    engine::SceneHarness h;
    FakeRoomClient* fake = nullptr;
};
