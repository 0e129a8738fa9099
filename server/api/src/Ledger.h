// Coin movements: every change of a balance is one ledger row in the same transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Database.h"

namespace kelvora::api {

// The outcome of one booking.
struct Booking {
    bool done = false;      // false: the balance does not cover a debit (nothing booked)
    bool repeated = false;  // the same (kind, ref, user) was booked before; nothing new booked
    int64_t balance = 0;    // balance right after the booking (the original one when repeated)
    int64_t amount = 0;     // the amount booked (the original one when repeated)
};

// Ledger operations; call them inside a write transaction.
class Ledger {
  public:
    // Adds `delta` (negative for a debit) to the user's balance and writes the ledger row.
    // (kind, ref, user) is unique: a repeat books nothing and returns the first booking.
    static Booking book(Connection& conn, int64_t userId, int64_t delta, const std::string& kind,
                        const std::string& ref, const std::string& note, int64_t now);

    // The same for a (kind, ref) that cannot have been booked before: a ref made in this
    // transaction, or one whose owner row just changed state once. Skips the look-up; the
    // unique index still refuses a second row.
    static Booking bookNew(Connection& conn, int64_t userId, int64_t delta, const std::string& kind,
                           const std::string& ref, const std::string& note, int64_t now);

    // Locks the user rows of `players` (ascending ids) for the rest of the transaction, as
    // their balance changes would; on PostgreSQL only, where batches of writes lock them.
    static void lockPlayers(Connection& conn, const Owners& players);

    // The booking for (kind, ref, user), if there is one.
    static std::optional<Booking> find(Connection& conn, int64_t userId, const std::string& kind,
                                       const std::string& ref);
};

}  // namespace kelvora::api
