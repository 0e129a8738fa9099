// TurnReferee, part three: the turns of a match, computer players and resynchronising a player.
#include <algorithm>

#include "match/RefereeText.h"
#include "match/TurnReferee.h"

namespace kelvora::room {

using namespace referee_detail;

// ---- the match -----------------------------------------------------------------------

void TurnReferee::beginMatch() {
    // The commitment is logged and sent with the deal before startTurn() makes the first roll, so
    // the seed is fixed before anyone sees a die. matchId_ must be set by now; tryStart() does so.
    phase_ = Phase::Playing;
    dice_ = newDice();
    log_->commit(matchId_, game_, dice_->commitmentHex());
    resetBoard(static_cast<int>(players_.size()));
    for (auto& p : players_) p.boosters = settings_.boostersPerPlayer;
    Message deal = matchMessage("START_DEAL");
    deal["MATCH_ID"] = matchId_;
    deal["COMMITMENT"] = dice_->commitmentHex();
    send(deal);
    if (announcesBoosterWallet()) {
        for (const auto& p : players_) {
            Message wallet = matchMessage("BOOSTER_WALLET");
            wallet["PLAYER"] = p.id;
            wallet["VALUE"] = text(p.boosters);
            send(wallet);
        }
    }
    startTurn(0);
}

// Starts a normal or an extra turn; both count towards the draw limit. The check runs before the
// new turn is counted: with a limit of 100 and four players, 400 turns are played and the next
// start ends the match in a draw.
void TurnReferee::startTurn(int seat) {
    long long turns = 0;
    for (const auto& p : players_) turns += p.turnsTaken;
    if (turns >= static_cast<long long>(settings_.turnsPerPlayerBeforeDraw) *
                     static_cast<long long>(players_.size())) {
        finishDraw();
        return;
    }
    current_ = seat;
    players_[seat].turnsTaken++;
    rolled_.clear();
    values_.clear();
    if (turnTimer_) ctx_.cancelTimer(std::exchange(turnTimer_, 0));
    // One timer covers the whole turn with all its rolls and moves; announceRoll() does not renew
    // it. An extra turn gets a new one.
    if (settings_.turnSeconds > 0) {
        turnTimer_ = ctx_.setTimer(
            std::chrono::milliseconds(static_cast<long long>(settings_.turnSeconds * 1000)),
            [this] {
                turnTimer_ = 0;
                turnTimedOut();
            });
    }
    Message turn = matchMessage("TURN");
    turn["PLAYER"] = players_[seat].id;
    send(turn);
    announceRoll();
}

// Draws the die and shows it before the player confirms; handleRollDone() then expects this value
// back. count() is read before roll(), so the log gets the zero-based number of this roll.
void TurnReferee::announceRoll() {
    step_ = Step::Rolling;
    boosterActive_ = false;
    std::uint64_t number = dice_->count();
    announced_ = dice_->roll();
    log_->roll(matchId_, number, players_[current_].id, announced_);
    Message roll = matchMessage("DICE_ROLL");
    roll["PLAYER"] = players_[current_].id;
    roll["VALUE"] = text(announced_);
    roll["BOOSTER"] = text(players_[current_].boosters);
    send(roll);
    scheduleComputer();
}

// Grants the booster without taking it: one is spent in handleRollDone(), and only if the player
// names a value other than the rolled one. The next announceRoll() withdraws the grant, used or
// not.
void TurnReferee::handleBoosterRequest(int seat) {
    Player& p = players_[seat];
    if (step_ != Step::Rolling || boosterActive_ || p.boosters <= 0) return;
    boosterActive_ = true;
    Message active = matchMessage("ACTIVE_BOOSTER");
    active["PLAYER"] = p.id;
    send(active);
}

// rollDone() acts for current_, so seat must be the player whose turn it is. An unreadable or
// disallowed value is dropped without a reply, and the step stays open for another answer.
void TurnReferee::handleRollDone(int seat, const nlohmann::ordered_json& json) {
    if (step_ != Step::Rolling) return;
    auto value = readInt(json, "VALUE");
    if (!value) return;
    if (*value != announced_) {
        // Only a granted booster lets the player name a different value.
        if (!boosterActive_ || *value < 1 || *value > 6) return;
        Player& p = players_[seat];
        p.boosters--;
        log_->booster(matchId_, p.id, *value);
        if (announcesBoosterWallet()) {
            Message wallet = matchMessage("BOOSTER_WALLET");
            wallet["PLAYER"] = p.id;
            wallet["VALUE"] = text(p.boosters);
            send(wallet);
        }
    }
    rollDone(*value);
}

// Takes a roll as final, from a player or a computer, and decides what follows. A 6 earns another
// roll, up to three in all: 6, 6, 4 gives those three values to move with, while 6, 6, 6 loses
// them all and ends the turn.
void TurnReferee::rollDone(int value) {
    ++stepSerial_;
    rolled_.push_back(value);
    const Player& p = players_[current_];
    Message done = matchMessage("DICE_ROLL_DONE_COMPLETE");
    done["PLAYER"] = p.id;
    done["VALUE"] = text(value);
    bool threeSixes = rolled_.size() == 3 &&
                      std::all_of(rolled_.begin(), rolled_.end(), [](int v) { return v == 6; });
    if (threeSixes) {
        rolled_.clear();
        done["STEPS"] = nlohmann::ordered_json::array();
        send(done);
        bonusTurns_ = 0;  // three sixes end the turn, extra turns included
        endTurn();
        return;
    }
    done["STEPS"] = rolled_;
    send(done);
    if (value == 6 && rolled_.size() < 3) {
        announceRoll();
        return;
    }
    values_ = rolled_;
    offerMoves();
}

// Keeps the values that at least one goti can use, in rolled order and with repeats. If some goti
// can move 6 but none can move 4, the values 6, 4, 6 give 6, 6.
std::vector<int> TurnReferee::usableValues() const {
    std::vector<int> usable;
    for (int v : values_) {
        if (std::find(usable.begin(), usable.end(), v) != usable.end()) {
            usable.push_back(v);  // a repeated value is as usable as the first
            continue;
        }
        for (int g = 1; g <= gotis_; ++g)
            if (canMove(current_, g, v)) {
                usable.push_back(v);
                break;
            }
    }
    return usable;
}

// With onlyTo set, the offers go to that member alone and no computer move is scheduled, so
// resync() and a refused choice can repeat them without disturbing the others.
void TurnReferee::offerMoves(std::string_view onlyTo) {
    std::vector<int> usable = usableValues();
    if (usable.empty()) {
        endTurn();  // nothing can use what is left: those values are lost
        return;
    }
    step_ = Step::Choosing;
    const Player& p = players_[current_];
    // Clients apply each offer's list to all of the owner's gotis, so every offer carries the
    // values usable now; a goti is offered when it can use at least one of them.
    for (int g = 1; g <= gotis_; ++g) {
        bool movable = std::any_of(usable.begin(), usable.end(),
                                   [&](int v) { return canMove(current_, g, v); });
        if (!movable) continue;
        Message ready = matchMessage("READY_GOTI");
        ready["PLAYER"] = p.id;
        ready["POSITION"] = text(g);
        ready["STEPS"] = usable;
        if (onlyTo.empty())
            send(ready);
        else
            ctx_.sendToMember(onlyTo, ready.dump());
    }
    if (onlyTo.empty()) scheduleComputer();
}

void TurnReferee::handleSelect(int seat, const nlohmann::ordered_json& json) {
    if (step_ != Step::Choosing) return;
    auto goti = readInt(json, "POSITION");
    auto value = readInt(json, "STEPS");
    auto it = value ? std::find(values_.begin(), values_.end(), *value) : values_.end();
    // A missing value leaves the iterator at end(), and that is tested before *value is read.
    if (!goti || *goti < 1 || *goti > gotis_ || it == values_.end() ||
        !canMove(seat, *goti, *value)) {
        // Refused; offer the legal moves again so an honest client that guessed wrong can go on.
        offerMoves(players_[seat].id);
        return;
    }
    ++stepSerial_;
    values_.erase(it);
    MoveOutcome outcome = applyMove(seat, *goti, *value);
    bonusTurns_ += outcome.bonusTurns;
    if (outcome.playerFinished) {
        finishWithWinner(seat);
        return;
    }
    if (values_.empty())
        endTurn();
    else
        offerMoves();
}

// Gives the same player an earned extra turn, or passes the turn on. The search runs from the next
// seat round to the current one: after seat 2 of four it tries 3, 0, 1, 2. Once the match is over
// it starts nothing.
void TurnReferee::endTurn() {
    ++stepSerial_;
    if (computerTimer_) ctx_.cancelTimer(std::exchange(computerTimer_, 0));
    if (phase_ != Phase::Playing) return;
    values_.clear();
    if (bonusTurns_ > 0 && players_[current_].inMatch) {
        --bonusTurns_;
        startTurn(current_);
        return;
    }
    bonusTurns_ = 0;
    int n = static_cast<int>(players_.size());
    for (int i = 1; i <= n; ++i) {
        int next = (current_ + i) % n;
        if (players_[next].inMatch) {
            startTurn(next);
            return;
        }
    }
}

void TurnReferee::turnTimedOut() {
    if (phase_ != Phase::Playing) return;
    Player& p = players_[current_];
    p.misses++;
    Message miss = matchMessage("TURN_MISS");
    miss["PLAYER_ID"] = p.id;
    miss["VALUE"] = text(p.misses);
    miss["ROOM_MESSAGE"] =
        p.misses >= settings_.missedTurnLimit
            ? "You missed " + text(p.misses) + " turns and are out of this match."
            : "You missed your turn (" + text(p.misses) + " of " + text(settings_.missedTurnLimit) +
                  ").";
    send(miss);
    bonusTurns_ = 0;
    // With a limit of 3, the first two misses cost only the turn and the third puts the player
    // out.
    if (p.misses >= settings_.missedTurnLimit)
        eliminate(current_);
    else
        endTurn();
}

// Puts a player out, then ends the match or the turn if that requires it. The first check keeps a
// seat from entering outOrder_ twice; the final ranking reads that list backwards, so the last to
// leave places higher. When someone leaves out of turn and the match continues, the current turn
// goes on.
void TurnReferee::eliminate(int seat) {
    Player& p = players_[seat];
    if (!p.inMatch || phase_ != Phase::Playing) return;
    p.inMatch = false;
    outOrder_.push_back(seat);
    takeOffBoard(seat);
    std::vector<int> active;
    for (std::size_t i = 0; i < players_.size(); ++i)
        if (players_[i].inMatch) active.push_back(static_cast<int>(i));
    bool humanLeft =
        std::any_of(active.begin(), active.end(), [this](int i) { return !players_[i].computer; });
    if (active.size() == 1) {
        finishWithWinner(active.front());
    } else if (!active.empty() && !humanLeft) {
        // Nobody is left to play against the computers: the one furthest ahead wins.
        finishWithWinner(*std::max_element(active.begin(), active.end(), [this](int a, int b) {
            // On equal progress the lower seat wins, as max_element keeps the first.
            return progress(a) < progress(b);
        }));
    } else if (active.empty()) {
        finishDraw();
    } else if (seat == current_) {
        bonusTurns_ = 0;
        endTurn();
    }
}

// ---- computer players and resync -----------------------------------------------------

void TurnReferee::scheduleComputer() {
    if (!players_[current_].computer) return;
    if (computerTimer_) ctx_.cancelTimer(computerTimer_);
    // The serial ties the timer to this step: if a roll, a move or the end of the turn comes
    // first, the number has moved on and the callback does nothing.
    std::uint64_t serial = stepSerial_;
    computerTimer_ = ctx_.setTimer(
        std::chrono::milliseconds(static_cast<long long>(settings_.computerDelay * 1000)),
        [this, serial] {
            computerTimer_ = 0;
            if (serial == stepSerial_) computerAct();
        });
}

void TurnReferee::computerAct() {
    if (phase_ != Phase::Playing || !players_[current_].computer) return;
    if (step_ == Step::Rolling) {
        // A computer takes the announced roll as it is and does not ask for a booster.
        rollDone(announced_);
        return;
    }
    auto [goti, value] = computerChoice(current_, usableValues());
    nlohmann::ordered_json choice{{"POSITION", text(goti)}, {"STEPS", text(value)}};
    handleSelect(current_, choice);
}

void TurnReferee::onMemberResumed(std::string_view user) {
    resync(user);
}
void TurnReferee::onMemberRecovered(std::string_view user) {
    resync(user);
}

// Sends the position to a returning player and, if it is that player's turn, what is waiting for
// an answer. The pending roll is repeated from announced_, not drawn again, so reconnecting
// changes neither the die nor the roll count.
void TurnReferee::resync(std::string_view user) {
    int seat = seatOf(user);
    if (seat < 0 || phase_ != Phase::Playing) return;
    for (const auto& m : positions()) ctx_.sendToMember(user, m.dump());
    if (seat != current_) return;
    if (step_ == Step::Rolling) {
        Message roll = matchMessage("DICE_ROLL");
        roll["PLAYER"] = players_[seat].id;
        roll["VALUE"] = text(announced_);
        roll["BOOSTER"] = text(players_[seat].boosters);
        ctx_.sendToMember(user, roll.dump());
    } else {
        offerMoves(user);
    }
}

}  // namespace kelvora::room
