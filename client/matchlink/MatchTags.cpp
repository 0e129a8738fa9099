/*
 * Sorts message tags by the side that may send them, with one fixed list per side and a linear
 * search over whole texts. No tag stands in both lists, and a tag found in neither gets false from
 * both functions.
 */
#include "matchlink/MatchTags.h"

#include <algorithm>
#include <array>

namespace MatchTags {

// acceptMatchText relies on this list: a player's match message whose tag is absent from it is
// dropped.
bool isClientTag(std::string_view tag) {
    static constexpr std::array tags{
        GAME_REQUEST,    DICE_ROLL_DONE, SELECT_GOTI,    TURN_REQUEST_DONE,
        BOOSTER_REQUEST, LEAVE_GAME,     CHATTING_START, EMOJI};
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// The comparison is exact, not by prefix, so DICE_ROLL and DICE_ROLL_DONE_COMPLETE match here
// while the client's DICE_ROLL_DONE does not.
bool isServerTag(std::string_view tag) {
    static constexpr std::array tags{ROOM_INFO,
                                     START_DEAL,
                                     FEE_SUBMIT,
                                     ROOM_PRICE,
                                     TURN,
                                     DICE_ROLL,
                                     DICE_ROLL_DONE_COMPLETE,
                                     READY_GOTI,
                                     MOVE_GOTI,
                                     RESET_GOTI,
                                     GOTI_WIN,
                                     TURN_MISS,
                                     ACTIVE_BOOSTER,
                                     BOOSTER_WALLET,
                                     WINNER_PLAYER,
                                     WINNER_PLAYERS,
                                     DRAW_GAME,
                                     MATCH_STOPPED};
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

}  // namespace MatchTags
