// Registering a game played on the shared match machinery: the game's referee (a TurnReferee)
// under its --game name, together with the machinery's own start hook (the settlement journal
// and settler of the server, which also settles what a killed earlier run left open).
#pragma once

#include <memory>

#include "match/Settler.h"
#include "plugin/RoomGame.h"

// In one .cpp file of the game's folder, at namespace scope:
//     KELVORA_REGISTER_MATCH_GAME(ludo, LudoReferee);
#define KELVORA_REGISTER_MATCH_GAME(name, Referee)                                            \
    KELVORA_REGISTER_ROOM_GAME(                                                               \
        name,                                                                                 \
        [](::kelvora::room::RoomContext& ctx) -> std::unique_ptr<::kelvora::room::RoomGame> { \
            return std::make_unique<Referee>(ctx);                                            \
        });                                                                                   \
    KELVORA_REGISTER_ROOM_GAME_START(name, ::kelvora::room::Settler::startHook(#name))
