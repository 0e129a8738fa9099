/*
 * Supplies the Snakes rules behind the hooks of TurnReferee, holding every position in one
 * SnakesBoard. resetBoard() has to run before moves, positions or a restore, since the board does
 * not exist until then. A move changes the board first and is then announced from the result, so
 * the messages always match the stored squares.
 */
#include "games/snakes/SnakesReferee.h"

#include "match/MatchGame.h"

namespace kelvora::room {

SnakesReferee::SnakesReferee(RoomContext& ctx) : TurnReferee(ctx, "snakes", 2, 1) {}

void SnakesReferee::resetBoard(int seats) {
    board_.emplace(seats);
}

// Each seat's square.
nlohmann::json SnakesReferee::boardSnapshot() const {
    // Before the first reset the snapshot is null, which restoreBoard() refuses because it is no
    // array.
    if (!board_) return nullptr;
    nlohmann::json squares = nlohmann::json::array();
    for (int seat = 0; seat < board_->seats(); ++seat) squares.push_back(board_->position(seat));
    return squares;
}

bool SnakesReferee::restoreBoard(const nlohmann::json& board) {
    // A restore needs a board already created for the same number of seats. Each entry must then
    // be an integer, either -1 or from 1 to 100.
    if (!board_ || !board.is_array() || static_cast<int>(board.size()) != board_->seats())
        return false;
    for (int seat = 0; seat < board_->seats(); ++seat) {
        if (!board[seat].is_number_integer()) return false;
        int at = board[seat].get<int>();
        if (at != SnakesBoard::kOff && (at < 1 || at > SnakesBoard::kGoal)) return false;
        board_->setPosition(seat, at);
    }
    return true;
}

bool SnakesReferee::canMove(int seat, int goti, int value) const {
    // Each player has a single goti, numbered 1, so any other number is refused before the board
    // is asked.
    return goti == 1 && board_->canMove(seat, value);
}

Message SnakesReferee::moveMessage(int seat, int from, int to, bool jump) const {
    Message m = matchMessage("MOVE_GOTI");
    m["PLAYER"] = players()[seat].id;
    m["FROM_POSITION"] = "1";
    m["LAST_POSITION"] = std::to_string(from);
    m["TO_POSITION"] = std::to_string(to);
    m["jump"] = jump;
    return m;
}

TurnReferee::MoveOutcome SnakesReferee::applyMove(int seat, int, int value) {
    SnakesBoard::Move m = board_->move(seat, value);
    send(moveMessage(seat, m.from, m.walk_to, false));
    // A ladder or snake needs a second message that starts where the walk ended. A 3 from square
    // 17 sends 17 to 20, then 20 to 77 with jump set.
    if (m.to != m.walk_to) send(moveMessage(seat, m.walk_to, m.to, true));
    MoveOutcome out;
    if (m.reached_goal) {
        Message win = matchMessage("GOTI_WIN");
        win["PLAYER"] = players()[seat].id;
        win["PLAYER_ID"] = players()[seat].id;
        win["FROM_POSITION"] = "1";
        send(win);
        out.player_finished = true;
    }
    return out;
}

int SnakesReferee::progress(int seat) const {
    // The square itself serves as progress, so a player who has not entered reports -1 and ranks
    // below square 1.
    return board_->position(seat);
}

std::vector<Message> SnakesReferee::positions() const {
    std::vector<Message> out;
    for (int seat = 0; seat < board_->seats(); ++seat) {
        Message m = matchMessage("RESET_GOTI");
        m["PLAYER"] = players()[seat].id;
        m["TO_POSITION"] = std::to_string(board_->position(seat));
        m["INDEX"] = "1";
        out.push_back(m);
    }
    return out;
}

Message SnakesReferee::resultMessage(const std::vector<int>& ranking, long long prize) const {
    Message m = matchMessage("WINNER_PLAYERS");
    m["RESULT"] = players()[ranking.front()].id;
    m["VALUE"] = std::to_string(prize);
    return m;
}

std::pair<int, int> SnakesReferee::computerChoice(int seat, const std::vector<int>& values) const {
    // The value whose landing square is highest: climbs ladders, avoids snakes.
    std::pair<int, int> best{1, 0};
    // Starts below every square so that the first playable value is taken; if none is playable,
    // the value 0 is returned. From 44, a 3 slides to 5 while a 2 stays on 46, so the 2 wins.
    // Equal squares keep the earlier value.
    int bestSquare = -1;
    for (int v : values) {
        if (!board_->canMove(seat, v)) continue;
        int from = board_->position(seat) == SnakesBoard::kOff ? 0 : board_->position(seat);
        int square = SnakesBoard::landing(from + v);
        if (square > bestSquare) {
            bestSquare = square;
            best = {1, v};
        }
    }
    return best;
}

KELVORA_REGISTER_MATCH_GAME(snakes, SnakesReferee);

}  // namespace kelvora::room
