// One of the player's social-network friends.
#pragma once

#include <string>

// A friend as the friends list holds it.
struct FacebookFrndDetails {
    std::string fbID;
    std::string name;
    std::string imageUrl;
    bool isOnline = false;
};
