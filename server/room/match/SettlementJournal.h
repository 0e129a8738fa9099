// SettlementJournal: the durable record of the money a referee owes, so that a match cut off by
// a killed or stopped server is still settled on the next start. One JSON object per line: a
// fee about to be taken, a match's settlement (every booking its end needs), and each booking
// once the API has answered it.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/SettlementLedger.h"
#include "plugin/RoomGame.h"

namespace kelvora::room {

// One internal API booking: the operation and its form fields.
struct SettlementBooking {
    std::string tag;
    ApiFields fields;

    std::string field(std::string_view name) const;
    bool operator==(const SettlementBooking&) const = default;
};

// Append-only journal file (or memory) of fees asked, settlements and answered bookings.
class SettlementJournal {
  public:
    // An empty path keeps the journal in memory only (tests, tables that need no restart).
    explicit SettlementJournal(std::string path = {});
    ~SettlementJournal();
    SettlementJournal(const SettlementJournal&) = delete;
    SettlementJournal& operator=(const SettlementJournal&) = delete;

    // False when the file could not be opened: nothing survives a restart.
    bool isOpen() const;
    const std::string& path() const { return path_; }

    // Written (and synced) before the "TAKE_FEE" is sent: from here on the fee may be taken.
    void feeAsked(const SettlementBooking& takeFee);
    // As feeAsked; `then` (which sends the fee) runs once the ledger has the fee too, on `loop`,
    // or at once without a ledger or a loop.
    void feeAsked(const SettlementBooking& takeFee, EventLoop* loop, std::function<void()> then);
    // The match has an outcome: these bookings, and only these, settle it.
    void settled(const std::string& match, const std::vector<SettlementBooking>& bookings);
    // The API answered the booking for good (booked, or refused with a reason). `mirror`
    // false: the ledger is not told (another node settles that match).
    void answered(const SettlementBooking& booking, bool mirror = true);
    // From now on fees, settlements and answers are also reported to `ledger` (not owned).
    void mirrorTo(SettlementLedger* ledger) { ledger_ = ledger; }

    // Bookings as the journal writes them (a JSON array), and back (unreadable ones skipped).
    static std::string toJson(const std::vector<SettlementBooking>& bookings);
    static std::vector<SettlementBooking> fromJson(const std::string& text);
    // A booking's key within its match, as the ledger keeps it: "<tag>|<user>".
    static std::string keyWithin(const SettlementBooking& booking);

    // What an earlier run left owing: the unanswered bookings of settled matches, and a
    // "REFUND" of every fee asked for in a match that never got a settlement.
    std::vector<SettlementBooking> unfinished() const;
    // Replaces the journal with just `owed` (as settlements), so it does not grow for ever.
    bool rewrite(const std::vector<SettlementBooking>& owed);
    // Drops what is settled and answered, keeping matches still open as they are. Done by
    // itself every few hundred lines, so a long run does not grow the file without end.
    bool compact();
    // True for the first caller only: of the loops sharing the journal, one settles what an
    // earlier run left.
    bool claimResume() { return !resume_claimed_.exchange(true); }

  private:
    static constexpr std::size_t kCompactEvery = 512;  // lines appended between compactions

    void append(const std::string& line, bool sync);
    // These two expect mutex_ held.
    bool replaceWith(std::vector<std::string> newLines);
    std::vector<std::string> lines() const;

    std::string path_;
    int fd_ = -1;
    std::size_t appended_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> memory_;
    std::atomic<bool> resume_claimed_{false};
    std::atomic<SettlementLedger*> ledger_{nullptr};
};

}  // namespace kelvora::room
