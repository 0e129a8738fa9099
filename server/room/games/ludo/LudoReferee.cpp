/*
 * Turns the decisions of the shared turn flow into board changes and the messages that report
 * them. resetBoard creates the board from the players' colours and has to run before moves,
 * positions or computer choices, which use the board without testing for it. A move goes through
 * LudoBoard first; its result then supplies the messages and the bonus turns. Snapshots store bare
 * positions, so restoring needs a board that already has the same seats.
 */
#include "games/ludo/LudoReferee.h"

#include "games/ludo/LudoComputer.h"
#include "match/MatchGame.h"

namespace kelvora::room {

LudoReferee::LudoReferee(RoomContext& ctx) : TurnReferee(ctx, "ludo", 4, LudoBoard::kGotis) {}

int LudoReferee::colorOf(int seat, int seats) const {
    // Two players sit opposite each other: Red and Yellow.
    if (seats == 2) return seat == 0 ? 1 : 3;
    return seat + 1;
}

// Colours are read from players(), which must hold at least this many seats with their colours
// set. Replacing the board puts every goti back in base.
void LudoReferee::resetBoard(int seats) {
    std::vector<int> colors;
    for (int i = 0; i < seats; ++i) colors.push_back(players()[i].color);
    board_.emplace(colors);
}

// Each seat's goti positions, seat by seat (colours are the seats' own).
nlohmann::json LudoReferee::boardSnapshot() const {
    if (!board_) return nullptr;
    nlohmann::json seats = nlohmann::json::array();
    for (int seat = 0; seat < board_->seats(); ++seat) {
        nlohmann::json gotis = nlohmann::json::array();
        for (int g = 1; g <= LudoBoard::kGotis; ++g) gotis.push_back(board_->position(seat, g));
        seats.push_back(std::move(gotis));
    }
    return seats;
}

// Seats and gotis are matched by index, four integers from -1 to 56 per seat. Before resetBoard
// has run there is no seat count to compare with, so the answer is false.
bool LudoReferee::restoreBoard(const nlohmann::json& board) {
    if (!board_ || !board.is_array() || static_cast<int>(board.size()) != board_->seats())
        return false;
    for (int seat = 0; seat < board_->seats(); ++seat) {
        const auto& gotis = board[seat];
        if (!gotis.is_array() || gotis.size() != LudoBoard::kGotis) return false;
        for (int g = 1; g <= LudoBoard::kGotis; ++g) {
            const auto& step = gotis[g - 1];
            if (!step.is_number_integer()) return false;
            int at = step.get<int>();
            if (at < LudoBoard::kBase || at > LudoBoard::kHome) return false;
            board_->setPosition(seat, g, at);
        }
    }
    return true;
}

bool LudoReferee::canMove(int seat, int goti, int value) const {
    return board_->canMove(seat, goti, value);
}

Message LudoReferee::moveMessage(int seat, int goti, int from, int to) const {
    Message m = matchMessage("MOVE_GOTI");
    m["PLAYER"] = players()[seat].id;
    m["FROM_POSITION"] = std::to_string(goti);
    m["LAST_POSITION"] = std::to_string(from);
    m["TO_POSITION"] = std::to_string(to);
    return m;
}

TurnReferee::MoveOutcome LudoReferee::applyMove(int seat, int goti, int value) {
    // The board changes first because the messages need the old and new steps it returns. The
    // mover is reported before the gotis it cut, so a reader sees the cause ahead of the effect.
    LudoBoard::Move m = board_->move(seat, goti, value);
    send(moveMessage(seat, goti, m.from, m.to));
    for (const auto& cut : m.cuts)
        send(moveMessage(cut.seat, cut.goti, cut.from, LudoBoard::kBase));
    if (m.reached_home) {
        Message win = matchMessage("GOTI_WIN");
        win["PLAYER"] = players()[seat].id;
        win["PLAYER_ID"] = players()[seat].id;
        win["FROM_POSITION"] = std::to_string(goti);
        send(win);
    }
    MoveOutcome out;
    // Bonuses add up: cutting two gotis gives 2 turns. A cut and a homecoming never coincide,
    // since home lies off the shared track.
    out.bonus_turns = static_cast<int>(m.cuts.size()) + (m.reached_home ? 1 : 0);
    out.player_finished = m.all_home;
    return out;
}

void LudoReferee::takeOffBoard(int seat) {
    // The board is already cleared when these messages go out, so the old step comes from the
    // returned record, not from position().
    for (const auto& cut : board_->clear(seat))
        send(moveMessage(seat, cut.goti, cut.from, LudoBoard::kBase));
}

int LudoReferee::progress(int seat) const {
    return board_->progress(seat);
}

// Gotis in base and at home are included, giving 8 messages for two seats and 16 for four.
std::vector<Message> LudoReferee::positions() const {
    std::vector<Message> out;
    for (int seat = 0; seat < board_->seats(); ++seat)
        for (int g = 1; g <= LudoBoard::kGotis; ++g) {
            Message m = matchMessage("RESET_GOTI");
            m["PLAYER"] = players()[seat].id;
            m["TO_POSITION"] = std::to_string(board_->position(seat, g));
            m["INDEX"] = std::to_string(g);
            out.push_back(m);
        }
    return out;
}

Message LudoReferee::resultMessage(const std::vector<int>& ranking, long long prize) const {
    Message m = matchMessage("WINNER_PLAYER");
    m["VALUE"] = std::to_string(prize);
    m["RESULT"] = nlohmann::ordered_json::array();
    // ranking holds seat indexes from best to worst. With {2, 0}, the player in seat 2 gets
    // POSITION 1 and the one in seat 0 gets POSITION 2.
    for (std::size_t place = 0; place < ranking.size(); ++place) {
        const auto& p = players()[ranking[place]];
        Message e;
        e["PLAYER_ID"] = p.id;
        e["POSITION"] = std::to_string(place + 1);
        e["DISPLAY_NAME"] = p.name;
        m["RESULT"].push_back(e);
    }
    return m;
}

std::pair<int, int> LudoReferee::computerChoice(int seat, const std::vector<int>& values) const {
    return LudoComputer::choose(*board_, seat, values);
}

KELVORA_REGISTER_MATCH_GAME(ludo, LudoReferee);

}  // namespace kelvora::room
