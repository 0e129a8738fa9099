// What a seat's prize label promises: the prize the room server pays for the table.
#pragma once

#include <string>

namespace ludo {

// The room server's commission on the pot, in per cent.
inline constexpr int kCommissionPercent = 10;

// The prize of a table: the pot (fee times seats) less the commission, in whole coins as
// the server books it. A four-player table pays twice a one-on-one's prize.
long long seatPrize(long long entryFee, int seats);
// Seats of the current table: four for one-on-four, else two.
int tableSeats();
// The prize of the current table as the seat label shows it.
std::string seatPrizeText();

}  // namespace ludo
