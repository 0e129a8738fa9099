#include "match/MatchMoney.h"

#include "match/RefereeText.h"

namespace kelvora::room {

using namespace referee_detail;

MatchMoney::MatchMoney(RoomContext& ctx, std::string game, const MatchSettings& settings,
                       const MatchTerms& terms, std::shared_ptr<Settler> settler)
    : ctx_(ctx),
      game_(std::move(game)),
      settings_(settings),
      terms_(terms),
      settler_(std::move(settler)) {
    if (settler_) return;
    // No server-wide settler (tests, benchmarks): bookings live as long as the room.
    Settler::Io io{
        [&ctx](std::string tag, ApiFields fields, std::function<void(const ApiReply&)> done) {
            ctx.callApi(std::move(tag), std::move(fields), std::move(done));
        },
        [&ctx](std::chrono::milliseconds after, std::function<void()> fn) {
            ctx.setTimer(after, std::move(fn));
        },
        [&ctx](std::string_view line) { ctx.log(line); }};
    settler_ = std::make_shared<Settler>(std::make_shared<SettlementJournal>(), std::move(io),
                                         settings_.booking_retry_seconds,
                                         settings_.booking_retry_longest_seconds);
}

MatchMoney::~MatchMoney() = default;

SettlementBooking MatchMoney::booking(const char* tag, const std::string& match,
                                      const std::string& user, long long amount) const {
    return {tag,
            {{"match_id", match}, {"user_id", user}, {"amount", text(amount)}, {"game", game_}}};
}

void MatchMoney::takeFees(const std::string& match, const std::vector<std::string>& users,
                          std::function<void(const std::string& user, const ApiReply&)> answered,
                          std::function<void()> all_answered) {
    auto left = std::make_shared<std::size_t>(users.size());
    for (const std::string& user : users) {
        SettlementBooking fee = booking("TAKE_FEE", match, user, terms_.entry_fee);
        auto ask = [this, alive = std::weak_ptr<bool>(alive_), fee, match, user, left, answered,
                    all_answered] {
            if (alive.expired() || stopping_) return;  // never asked: nothing to give back
            book(
                fee,
                [this, match, user, left, answered, all_answered](const ApiReply& reply) {
                    if (stopping_) {
                        // Refunded only now that the fee is answered: a refund that reached the
                        // API before its fee would find nothing to give back.
                        bool may_be_taken = reply.ok() || !reply.transport_ok;
                        if (may_be_taken) refundFee(match, user);
                        return;
                    }
                    answered(user, reply);
                    if (--*left == 0) all_answered();
                },
                settings_.booking_attempts);
        };
        // Journaled first, and in a cluster recorded in Redis before it is asked for: a server
        // killed from here on gives this fee back when it starts again, or a survivor does.
        settler_->journal().feeAsked(fee, ctx_.shared().get<ClusterServices>().loop,
                                     std::move(ask));
    }
}

void MatchMoney::book(SettlementBooking b, std::function<void(const ApiReply&)> done,
                      int attempts_left) {
    ctx_.callApi(b.tag, b.fields, [this, b, done, attempts_left](const ApiReply& reply) {
        // Bookings are idempotent by match, user and operation, so an unanswered one is safe to
        // repeat; a stopping server takes no new fees.
        if (!reply.transport_ok && attempts_left > 1 && !stopping_) {
            ctx_.setTimer(std::chrono::milliseconds(
                              static_cast<long long>(settings_.booking_retry_seconds * 1000)),
                          [this, b, done, attempts_left] {
                              if (stopping_) return done(ApiReply{});
                              book(b, done, attempts_left - 1);
                          });
            return;
        }
        if (!reply.ok())
            ctx_.log(b.tag + " for match " + b.field("match_id") + " answered " + reply.status +
                     " " + reply.message);
        done(reply);
    });
}

void MatchMoney::refundFees(const std::string& match, const std::vector<std::string>& users) {
    std::vector<SettlementBooking> refunds;
    for (const auto& user : users)
        refunds.push_back(booking("REFUND", match, user, terms_.entry_fee));
    settleAtHome(match, std::move(refunds), {});
}

void MatchMoney::adoptFees(const std::string& match, const std::vector<std::string>& users) {
    for (const auto& user : users)
        settler_->journal().feeAsked(booking("TAKE_FEE", match, user, terms_.entry_fee));
}

void MatchMoney::settleAtHome(const std::string& match, std::vector<SettlementBooking> bookings,
                              std::function<void()> done) {
    // Journaled at once, as the outcome is known; booked once the room is confirmed as this
    // server's. What the callback needs outlives the room: a confirmation that comes after the
    // room closed still books.
    if (!bookings.empty()) settler_->journal().settled(match, bookings);
    std::weak_ptr<bool> alive = alive_;
    auto settler = settler_;
    RoomContext* ctx = &ctx_;
    ctx_.confirmHome([alive, settler, ctx, match, bookings = std::move(bookings),
                      done = std::move(done)](bool home) mutable {
        if (!home) {
            // The node that has the match now settles it; this journal lets it go.
            for (const auto& b : bookings) settler->journal().answered(b, false);
            if (alive.lock()) {
                ctx->log("match " + match +
                         " is another node's now: closing without booking anything");
                ctx->closeRoom();
            }
            return;
        }
        settler->settleJournaled(std::move(bookings), [alive, done = std::move(done)] {
            if (alive.lock() && done) done();
        });
    });
}

void MatchMoney::refundFee(const std::string& match, const std::string& user) {
    settler_->book(booking("REFUND", match, user, terms_.entry_fee));
}

void MatchMoney::settleResult(const std::string& match, const Result& result,
                              std::function<void()> done) {
    const bool paid = terms_.entry_fee > 0;
    std::vector<SettlementBooking> bookings;
    nlohmann::json record = nlohmann::json::array();
    for (std::size_t place = 0; place < result.ranking.size(); ++place) {
        const Placing& p = result.ranking[place];
        if (p.computer) continue;
        long long prize = 0;
        if (result.draw) {
            if (paid && p.in_match)
                bookings.push_back(booking("REFUND", match, p.user, terms_.entry_fee));
        } else if (place == 0 && terms_.prize > 0) {
            prize = terms_.prize;
            bookings.push_back(booking("PAY_PRIZE", match, p.user, prize));
        }
        std::string place_text =
            result.draw && p.in_match ? "1" : text(static_cast<long long>(place) + 1);
        record.push_back({{"user_id", p.user}, {"place", place_text}, {"prize", text(prize)}});
    }
    if (!record.empty()) {
        bookings.push_back({"MATCH_RECORD",
                            {{"match_id", match},
                             {"game", game_},
                             {"mode", modeName(terms_.mode)},
                             {"entry_fee", text(terms_.entry_fee)},
                             {"prize", text(result.draw ? 0 : terms_.prize)},
                             {"result", result.draw ? "DRAW" : "WIN"},
                             {"players", record.dump()},
                             {"commitment", result.commitment},
                             {"seed", result.seed}}});
    }
    // The settler keeps trying until the API has every booking.
    settleAtHome(match, std::move(bookings), std::move(done));
}

}  // namespace kelvora::room
