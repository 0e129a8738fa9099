// TurnReferee, part two: starting a table (fees), bookings with the API, and the end of a match.
#include <algorithm>

#include "match/RefereeText.h"
#include "match/TurnReferee.h"

namespace kelvora::room {

using namespace referee_detail;

// ---- starting: fees ------------------------------------------------------------------

void TurnReferee::tryStart() {
    if (phase_ != Phase::Waiting || retryTimer_ || stopping_) return;
    if (humansSeated() < terms_->humanSeats) {
        if (seatTimer_) ctx_.cancelTimer(std::exchange(seatTimer_, 0));
        return;
    }
    bool ready = std::all_of(players_.begin(), players_.end(),
                             [](const Player& p) { return p.requested && !p.cannotPay; });
    if (!ready) {
        // A full table waits a little for every player to announce itself (and for a player who
        // cannot pay to leave); then those seats are freed for others.
        if (!seatTimer_ && settings_.seatSeconds > 0) {
            seatTimer_ = ctx_.setTimer(
                std::chrono::milliseconds(static_cast<long long>(settings_.seatSeconds * 1000)),
                [this] {
                    seatTimer_ = 0;
                    if (phase_ != Phase::Waiting) return;
                    std::vector<std::string> idle;
                    for (const auto& p : players_)
                        if (!p.computer && (!p.requested || p.cannotPay)) idle.push_back(p.id);
                    for (const auto& id : idle) ctx_.removeMember(id);
                });
        }
        return;
    }
    if (seatTimer_) ctx_.cancelTimer(std::exchange(seatTimer_, 0));
    matchId_ = ctx_.newMatchId();
    ctx_.setJoinable(false);
    if (terms_->entryFee == 0) {
        beginMatch();
        return;
    }
    phase_ = Phase::Booking;
    takeFees();
}

void TurnReferee::takeFees() {
    pendingFees_ = static_cast<int>(players_.size());
    feeFailed_ = false;
    for (auto& p : players_) {
        std::string id = p.id;
        SettlementBooking fee = feeBooking("TAKE_FEE", id);
        // Journaled first: a server killed from here on gives this fee back when it starts again.
        settler_->journal().feeAsked(fee);
        p.feePending = true;
        book(
            fee.tag, fee.fields,
            [this, id](const ApiReply& reply) {
                int seat = seatOf(id);
                if (seat >= 0) players_[seat].feePending = false;
                if (stopping_) {
                    // Refunded only now that the fee is answered: a refund that reached the API
                    // before its fee would find nothing to give back.
                    bool mayBeTaken = reply.ok() || !reply.transport_ok;
                    if (mayBeTaken) settler_->book(feeBooking("REFUND", id));
                    return;
                }
                if (seat >= 0) {
                    Player& p = players_[seat];
                    if (reply.ok()) {
                        p.feeTaken = true;
                    } else {
                        feeFailed_ = true;
                        if (reply.transport_ok && reply.status == "LOW_BALANCE") {
                            p.cannotPay = true;
                            Message price = matchMessage("ROOM_PRICE");
                            price["PLAYER_ID"] = p.id;
                            price["VALUE"] = text(terms_->entryFee);
                            send(price);
                        }
                    }
                }
                if (--pendingFees_ == 0) feesBooked();
            },
            settings_.bookingAttempts);
    }
}

void TurnReferee::feesBooked() {
    bool someoneGone =
        std::any_of(players_.begin(), players_.end(), [](const Player& p) { return p.gone; });
    if (!feeFailed_ && !someoneGone) {
        for (const auto& p : players_) {
            Message fee = matchMessage("FEE_SUBMIT");
            fee["PLAYER"] = p.id;
            send(fee);
        }
        beginMatch();
        return;
    }
    // The match does not start: give back what was taken, under this attempt's match id. A fee
    // whose booking never got an answer may still have been taken, so it is refunded too (a
    // refund of nothing answers "NO_FEE" and books nothing).
    std::vector<SettlementBooking> refunds;
    for (auto& p : players_) {
        if (p.cannotPay) continue;
        p.feeTaken = false;
        refunds.push_back(feeBooking("REFUND", p.id));
    }
    settler_->settle(matchId_, std::move(refunds));
    for (const auto& p : players_)
        if (p.gone) ctx_.removeMember(p.id);
    players_.erase(
        std::remove_if(players_.begin(), players_.end(), [](const Player& p) { return p.gone; }),
        players_.end());
    recolor();
    phase_ = Phase::Waiting;
    matchId_.clear();
    ctx_.setJoinable(true);
    if (someoneGone && !players_.empty()) sendRoomInfo();
    bool lowBalance =
        std::any_of(players_.begin(), players_.end(), [](const Player& p) { return p.cannotPay; });
    if (!lowBalance && !someoneGone) {
        // The API could not be reached: try again shortly with a fresh match id.
        retryTimer_ = ctx_.setTimer(
            std::chrono::milliseconds(static_cast<long long>(settings_.bookingRetrySeconds * 1000)),
            [this] {
                retryTimer_ = 0;
                tryStart();
            });
    } else {
        tryStart();  // frees the seats of players who cannot pay, if they do not leave
    }
}

void TurnReferee::book(std::string tag, ApiFields fields, std::function<void(const ApiReply&)> done,
                       int attemptsLeft) {
    ctx_.callApi(tag, fields, [this, tag, fields, done, attemptsLeft](const ApiReply& reply) {
        // Bookings are idempotent by match, user and operation, so an unanswered one is safe to
        // repeat; a stopping server takes no new fees.
        if (!reply.transport_ok && attemptsLeft > 1 && !stopping_) {
            ctx_.setTimer(std::chrono::milliseconds(
                              static_cast<long long>(settings_.bookingRetrySeconds * 1000)),
                          [this, tag, fields, done, attemptsLeft] {
                              if (stopping_) return done(ApiReply{});
                              book(tag, fields, done, attemptsLeft - 1);
                          });
            return;
        }
        if (!reply.ok())
            ctx_.log(tag + " for match " + matchId_ + " answered " + reply.status + " " +
                     reply.message);
        done(reply);
    });
}

SettlementBooking TurnReferee::feeBooking(const char* tag, const std::string& user) const {
    return {tag,
            {{"match_id", matchId_},
             {"user_id", user},
             {"amount", text(terms_->entryFee)},
             {"game", game_}}};
}

void TurnReferee::onServerStopping() {
    if (stopping_) return;
    stopping_ = true;
    if (phase_ == Phase::Booking) {
        // Fees already answered come back now, the others as their answers arrive.
        for (const auto& p : players_)
            if (!p.computer && !p.feePending && !p.cannotPay)
                settler_->book(feeBooking("REFUND", p.id));
        phase_ = Phase::Finished;
    } else if (phase_ == Phase::Playing) {
        // The match can have no result: everyone who paid gets the fee back, also a player
        // who had already left it, and no prize is paid.
        phase_ = Phase::Finished;
        cancelTimers();
        ++stepSerial_;
        std::vector<SettlementBooking> refunds;
        for (const auto& p : players_)
            if (!p.computer && p.feeTaken) refunds.push_back(feeBooking("REFUND", p.id));
        ctx_.log("server stopping: match " + matchId_ + " ends without a result; refunding " +
                 text(static_cast<long long>(refunds.size())) + " fees");
        settler_->settle(matchId_, std::move(refunds));
    }
}

// ---- the end -------------------------------------------------------------------------

void TurnReferee::finishWithWinner(int winner) {
    std::vector<int> ranking{winner};
    std::vector<int> rest;
    for (std::size_t i = 0; i < players_.size(); ++i)
        if (players_[i].inMatch && static_cast<int>(i) != winner)
            rest.push_back(static_cast<int>(i));
    std::stable_sort(rest.begin(), rest.end(),
                     [this](int a, int b) { return progress(a) > progress(b); });
    ranking.insert(ranking.end(), rest.begin(), rest.end());
    ranking.insert(ranking.end(), outOrder_.rbegin(), outOrder_.rend());
    Message result = resultMessage(ranking, terms_->prize);
    afterResult(result, ranking, false);
}

void TurnReferee::finishDraw() {
    std::vector<int> ranking;
    for (std::size_t i = 0; i < players_.size(); ++i)
        if (players_[i].inMatch) ranking.push_back(static_cast<int>(i));
    ranking.insert(ranking.end(), outOrder_.rbegin(), outOrder_.rend());
    afterResult(matchMessage("DRAW_GAME"), ranking, true);
}

void TurnReferee::afterResult(const Message& resultIn, const std::vector<int>& ranking, bool draw) {
    phase_ = Phase::Finished;
    cancelTimers();
    ++stepSerial_;
    Message result = resultIn;
    result["MATCH_ID"] = matchId_;
    result["SEED"] = dice_->seedHex();
    send(result);
    log_->reveal(matchId_, dice_->seedHex());

    const bool paid = terms_->entryFee > 0;
    std::vector<SettlementBooking> bookings;
    nlohmann::json record = nlohmann::json::array();
    for (std::size_t place = 0; place < ranking.size(); ++place) {
        const Player& p = players_[ranking[place]];
        if (p.computer) continue;
        long long prize = 0;
        if (draw) {
            if (paid && p.inMatch) bookings.push_back(feeBooking("REFUND", p.id));
        } else if (place == 0 && terms_->prize > 0) {
            prize = terms_->prize;
            bookings.push_back({"PAY_PRIZE",
                                {{"match_id", matchId_},
                                 {"user_id", p.id},
                                 {"amount", text(prize)},
                                 {"game", game_}}});
        }
        std::string placeText = draw && p.inMatch ? "1" : text(static_cast<long long>(place) + 1);
        record.push_back({{"user_id", p.id}, {"place", placeText}, {"prize", text(prize)}});
    }
    if (!record.empty()) {
        bookings.push_back({"MATCH_RECORD",
                            {{"match_id", matchId_},
                             {"game", game_},
                             {"mode", modeName(terms_->mode)},
                             {"entry_fee", text(terms_->entryFee)},
                             {"prize", text(draw ? 0 : terms_->prize)},
                             {"result", draw ? "DRAW" : "WIN"},
                             {"players", record.dump()},
                             {"commitment", dice_->commitmentHex()},
                             {"seed", dice_->seedHex()}}});
    }
    // The room closes once the API has every booking; the settler keeps trying until it does.
    std::weak_ptr<bool> alive = alive_;
    settler_->settle(matchId_, std::move(bookings), [this, alive] {
        if (alive.lock()) ctx_.closeRoom();
    });
}

}  // namespace kelvora::room
