// Settler: books what a match owes (prizes, refunds, match records) until the API answers,
// pausing longer after each unanswered try, and keeps every such booking in a
// SettlementJournal so a later start of the server finishes what this run could not. One per
// server (made by the game's start hook, shared through MatchServices); a referee without one
// uses its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "match/SettlementJournal.h"
#include "plugin/RoomGame.h"

namespace kelvora::room {

// Books settlement operations through the API, retrying until each gets an answer.
class Settler : public std::enable_shared_from_this<Settler> {
  public:
    // How the settler reaches the API, the event loop's timers and the log.
    struct Io {
        std::function<void(std::string, ApiFields, std::function<void(const ApiReply&)>)> callApi;
        std::function<void(std::chrono::milliseconds, std::function<void()>)> setTimer;
        std::function<void(std::string_view)> log;
    };

    Settler(std::shared_ptr<SettlementJournal> journal, Io io, double firstPauseSeconds,
            double longestPauseSeconds);

    SettlementJournal& journal() { return *journal_; }

    // Journals the match's settlement, then books each operation; `done` runs once every one
    // has an answer (at once for none).
    void settle(const std::string& match, std::vector<SettlementBooking> bookings,
                std::function<void()> done = {});
    // Books a settlement the journal already has (journal().settled), as settle() would.
    void settleJournaled(std::vector<SettlementBooking> bookings, std::function<void()> done = {});
    // Books one operation the journal already implies (the refund of a fee asked for in a
    // match that never got a settlement).
    void book(SettlementBooking booking, std::function<void()> done = {});
    // Books what an earlier run left owing and shortens the journal to it. Returns the count.
    // With a ledger, only the matches the cluster still gives this node are booked (`loop`
    // is where its answer comes); the others a survivor has settled.
    std::size_t resume(SettlementLedger* ledger = nullptr, EventLoop* loop = nullptr);
    // Settles a match claimed from a dead node: what it still owes, as the cluster recorded it.
    void adopt(const OwedMatch& owed);
    // Bookings without an answer yet (in flight or waiting to try again).
    std::size_t pending() const { return pending_; }

    // Start hook of a game's server: opens the journal named by the game's settings, gives
    // the server's rooms a settler over it (MatchServices) and settles what a killed earlier
    // run left open. KELVORA_REGISTER_MATCH_GAME installs it.
    static ServerStartHook startHook(std::string game);

  private:
    struct Group {
        std::size_t left = 0;
        std::function<void()> done;
    };
    void attempt(SettlementBooking booking, int tries, std::shared_ptr<Group> group);
    std::chrono::milliseconds pauseAfter(int tries) const;

    std::shared_ptr<SettlementJournal> journal_;
    Io io_;
    double first_pause_, longest_pause_;
    std::size_t pending_ = 0;
};

}  // namespace kelvora::room
