/*
 * Turns entry fee and seat count into the label's prize; the commission rounds down, so two seats
 * at 9 make 18 and pay 17.
 */
#include "ludo/SeatPrize.h"

#include "core/GameConstantData.h"

namespace ludo {

long long seatPrize(long long entryFee, int seats) {
    const long long pot = entryFee * seats;
    return pot - pot * kCommissionPercent / 100;
}

int tableSeats() {
    return GameConstantData::GameType == GameConstantData::OneToFour ? 4 : 2;
}

std::string seatPrizeText() {
    return std::to_string(seatPrize(GameConstantData::entryFee, tableSeats()));
}

}  // namespace ludo
