/*
 * Fills in the winner's labels and leads back to the lobby. The references come from Awake, or
 * from updateName when that runs first.
 */
#include "ludo/winnerPanelScript.h"

#include "core/GameConstantData.h"
#include "ludo/SeatLookup.h"
#include "matchlink/roomlink.h"
#include "platform/Engine.h"
#include "platform/ScreenHelpers.h"

winnerPanelScript::winnerPanelScript() {
    needs({"WinnerName", "WinnerCoin"});
    action("LobbyAction", [this] { LobbyAction(); });
}

void winnerPanelScript::Awake() {
    bind();
}

void winnerPanelScript::bind() {
    WinnerName = ref("WinnerName");
    WinnerCoin = ref("WinnerCoin");
    WinnerImage = ref("WinnerImage");
}

void winnerPanelScript::updateName(const std::string& PlayerName, const std::string& myCoin) {
    if (!WinnerName) bind();  // the controller fills the panel as it shows it
    screen::setText(WinnerName, PlayerName);
    // At a practice table the coin label keeps whatever text it already had.
    if (GameConstantData::GameType != GameConstantData::Practice)
        screen::setText(WinnerCoin, myCoin);
}

void winnerPanelScript::LobbyAction() {
    // A screen without a link still goes on to the lobby.
    if (roomlink* link = ludo::ludoLink(engine())) link->Disconnect();
    engine().loadScene("LobiScene");
}
