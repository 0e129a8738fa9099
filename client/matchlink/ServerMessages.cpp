/*
 * Turns a parsed match message into a typed struct for its kind. The readers pull their fields as
 * optionals, check the tag and the required fields, and build the struct only when these are
 * present, so a caller gets a complete result or nothing. Fields a message can do without stay
 * empty or fall back through textOr. The two messages that carry a list of objects read each entry
 * through entryText and entryInteger.
 */
#include "matchlink/ServerMessages.h"

#include "matchlink/MatchTags.h"

using nlohmann::json;
using namespace MatchTags;

namespace ServerMessages {
namespace {

// A missing field and one that textOf cannot turn into text both give "", so a caller cannot tell
// either from a text that is really empty.
std::string entryText(const json& entry, std::string_view field) {
    auto it = entry.find(field);
    if (it == entry.end()) return "";
    auto t = MatchMessage::textOf(*it);
    return t ? *t : "";
}

// Unlike entryText this keeps absence visible: a missing field gives nothing rather than 0.
std::optional<int> entryInteger(const json& entry, std::string_view field) {
    auto it = entry.find(field);
    return it == entry.end() ? std::nullopt : MatchMessage::integerOf(*it);
}

}  // namespace

std::optional<RoomInfo> RoomInfo::read(const MatchMessage& m) {
    if (!m.is(ROOM_INFO)) return std::nullopt;
    auto list = m.list(ROOM_DATA);
    if (!list) return std::nullopt;
    RoomInfo info;
    for (const json& e : *list) {
        // One entry that is not an object refuses the whole message, while an object that lacks
        // fields is still kept. An empty list gives a RoomInfo without players.
        if (!e.is_object()) return std::nullopt;
        // Filled by position, so the order must follow the declaration of Player; swapping two of
        // the three integers would still compile.
        info.players.push_back({entryText(e, PLAYER_ID), entryText(e, DISPLAY_NAME),
                                entryText(e, PIC), entryInteger(e, TOTAL_MATCH),
                                entryInteger(e, WON_MATCH), entryInteger(e, COLOR)});
    }
    return info;
}

// The caller names the tag because several messages share this shape. The result does not record
// which one it was.
std::optional<PlayerNotice> PlayerNotice::read(const MatchMessage& m, std::string_view tag) {
    auto player = m.text(PLAYER);
    if (!m.is(tag) || !player) return std::nullopt;
    return PlayerNotice{*player};
}

std::optional<RoomPrice> RoomPrice::read(const MatchMessage& m) {
    auto id = m.text(PLAYER_ID);
    auto value = m.integer(VALUE);
    if (!m.is(ROOM_PRICE) || !id || !value) return std::nullopt;
    return RoomPrice{*id, *value};
}

std::optional<DiceRoll> DiceRoll::read(const MatchMessage& m) {
    auto player = m.text(PLAYER);
    auto value = m.integer(VALUE);
    if (!m.is(DICE_ROLL) || !player || !value) return std::nullopt;
    // The booster is passed on as an optional, so a roll without one is still accepted.
    return DiceRoll{*player, *value, m.integer(BOOSTER)};
}

std::optional<DiceRollDoneComplete> DiceRollDoneComplete::read(const MatchMessage& m) {
    auto player = m.text(PLAYER);
    auto value = m.integer(VALUE);
    auto steps = m.integerList(STEPS);
    if (!m.is(DICE_ROLL_DONE_COMPLETE) || !player || !value || !steps) return std::nullopt;
    return DiceRollDoneComplete{*player, *value, *steps};
}

std::optional<ReadyGoti> ReadyGoti::read(const MatchMessage& m) {
    auto player = m.text(PLAYER);
    auto position = m.integer(POSITION);
    auto steps = m.integerList(STEPS);
    if (!m.is(READY_GOTI) || !player || !position || !steps) return std::nullopt;
    return ReadyGoti{*player, *position, *steps};
}

std::optional<MoveGoti> MoveGoti::read(const MatchMessage& m) {
    auto player = m.text(PLAYER);
    auto from = m.integer(FROM_POSITION);
    auto last = m.integer(LAST_POSITION);
    auto to = m.integer(TO_POSITION);
    if (!m.is(MOVE_GOTI) || !player || !from || !last || !to) return std::nullopt;
    // Ludo never sends "jump"; a value that is not a boolean is refused rather than guessed.
    bool jump = false;
    if (m.has(JUMP)) {
        auto j = m.boolean(JUMP);
        if (!j) return std::nullopt;
        jump = *j;
    }
    // Positions 2, 14 and 20 without a jump field give {player, 2, 14, 20, false}. The three
    // positions are plain ints, so a wrong order here would go unnoticed by the compiler.
    return MoveGoti{*player, *from, *last, *to, jump};
}

std::optional<ResetGoti> ResetGoti::read(const MatchMessage& m) {
    auto player = m.text(PLAYER);
    auto to = m.integer(TO_POSITION);
    auto index = m.integer(INDEX);
    if (!m.is(RESET_GOTI) || !player || !to || !index) return std::nullopt;
    return ResetGoti{*player, *to, *index};
}

std::optional<GotiWin> GotiWin::read(const MatchMessage& m) {
    // Either player field is enough to accept the message, so a caller must be ready for only one
    // of them to name the owner.
    if (!m.is(GOTI_WIN) || (!m.has(PLAYER) && !m.has(PLAYER_ID))) return std::nullopt;
    return GotiWin{m.textOr(PLAYER), m.textOr(PLAYER_ID), m.integer(FROM_POSITION)};
}

std::optional<TurnMiss> TurnMiss::read(const MatchMessage& m) {
    auto id = m.text(PLAYER_ID);
    auto value = m.integer(VALUE);
    if (!m.is(TURN_MISS) || !id || !value) return std::nullopt;
    // The room message is optional; the id and the count are not.
    return TurnMiss{*id, *value, m.textOr(ROOM_MESSAGE)};
}

std::optional<BoosterWallet> BoosterWallet::read(const MatchMessage& m) {
    auto player = m.text(PLAYER);
    auto value = m.integer(VALUE);
    if (!m.is(BOOSTER_WALLET) || !player || !value) return std::nullopt;
    return BoosterWallet{*player, *value};
}

std::optional<WinnerPlayer> WinnerPlayer::read(const MatchMessage& m) {
    auto list = m.list(RESULT);
    if (!m.is(WINNER_PLAYER) || !list) return std::nullopt;
    // Entries are added in the order of the message and are not sorted by their position text, so
    // the ranking order is the sender's.
    WinnerPlayer w{m.textOr(VALUE), {}};
    for (const json& e : *list) {
        if (!e.is_object()) return std::nullopt;
        w.result.push_back(
            {entryText(e, PLAYER_ID), entryText(e, POSITION), entryText(e, DISPLAY_NAME)});
    }
    return w;
}

std::optional<WinnerPlayers> WinnerPlayers::read(const MatchMessage& m) {
    // RESULT is a single text here but a list in WINNER_PLAYER, so the tag decides how the field
    // must be read.
    auto result = m.text(RESULT);
    if (!m.is(WINNER_PLAYERS) || !result) return std::nullopt;
    return WinnerPlayers{*result, m.textOr(VALUE)};
}

}  // namespace ServerMessages
