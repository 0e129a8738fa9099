// Money rules shared by the lobby's stake panels: the balance as the wallet keeps it and the
// prize a table pays.
#pragma once

#include <string>

namespace stakeprice {

// Text read as a whole number of coins; 0 when it is not one ("", "12a", "1e3").
int wholeNumber(const std::string& text);
// The player's balance as the last refresh stored it ("PLAYER_COIN").
int balance();
// The prize of a table: the pot (the stake times the seats) less the 10 % commission, the
// amount the room server pays and the room property players of one table match on.
double tablePrize(int stake, int seats);
// A prize as a plain number: "90", not "90.000000".
std::string plainNumber(double value);

}  // namespace stakeprice
