/*
 * Resets a player record in place, so holders of the object see ID -1.
 */
#include "core/User.h"

void User::LogOut() {
    ID = -1;
    Coin = 0;
    Name.clear();
    Mobile.clear();
    Password.clear();
    Email.clear();
    RefralCode.clear();
    Avatar.clear();
}
