// A complete "USER_INFO" reply as the server sends it (about 4 KB), used by the session-state
// tests and benchmark. Numbers arrive both as JSON numbers and as strings, as they do live.
#pragma once

#include <nlohmann/json.hpp>

// Parses one fixed reply of a signed-in user and hands it back by value. Each call parses again,
// so a test can change its own copy without touching another's; userInfo() in the screen test kit
// does this with NoticeBoard and ads_image before it dumps the object back to text. The reply is
// an envelope of status, message and data, and data holds separate sections for the app's
// settings, the user, the offers and servers, both games and the account. Edits must keep the text
// valid JSON, because parse() throws on a syntax error.
inline nlohmann::json fullUserInfoReply() {
    // The json delimiter lets the text hold quotes and parentheses unescaped. Keep the mixed value
    // types when editing: LUDO is the string "1" but LUDO_GOLD the number 1, the ludo_server port
    // is "8491" but the snake_server port 8492, and the user id is 4107 but the account id "88".
    // Reading such a string with get<int>() throws, so these pairs exercise both forms. SNAKE_GOLD
    // is the one table flag set to 0. The user and account names differ, so a mix-up of the two
    // sections shows there, while their mobile numbers are equal and would hide it.
    return nlohmann::json::parse(R"json({
  "status": "OK",
  "message": "",
  "data": {
    "game_constrains": {
      "privacy_policy": "https://kelvora.example/pages/privacy",
      "howtowin": "https://kelvora.example/pages/how-to-win",
      "termscondition": "https://kelvora.example/pages/terms",
      "about_us": "https://kelvora.example/pages/about",
      "referral_coin_old_user": "25",
      "app_url": "https://kelvora.example/download",
      "whatsapp": "919800000001",
      "welcometext": "Welcome to Kelvora! Play Ludo and Snakes & Ladders with real players.",
      "Free": "0",
      "NoticeBoard": 1,
      "leaderBoard": ["1000", "500", "250", "100", "50"],
      "ads_image": "https://kelvora.example/ads/diwali.png",
      "ads_url": "https://kelvora.example/offers/diwali",
      "youtube_link": "https://video.example/watch?v=kelvora",
      "app_version": "3.5",
      "game_running": "1",
      "stop_reason": "Back soon after scheduled maintenance.",
      "app_update_message": "A new version with faster matches is ready.",
      "app_download_link": "https://kelvora.example/download/latest"
    },
    "user": {
      "id": 4107,
      "name": "asha",
      "email": "asha@example.in",
      "image": "AVTAR-3",
      "r_code": "ASHA4107",
      "password": "pw-on-file",
      "coin": "1250",
      "facebook_id": "",
      "mobile": "9876543210"
    },
    "game_info": {
      "offers": [
        {"id": 1, "title": "First cash bonus", "description": "Add 100 coins and get 20 extra on your first deposit.", "image": "https://kelvora.example/offers/1.png"},
        {"id": 2, "title": "Weekend league", "description": "Top ten players of the weekend share 5000 coins.", "image": "https://kelvora.example/offers/2.png"},
        {"id": 3, "title": "Invite and earn", "description": "Earn 25 coins for every friend who joins with your code.", "image": "https://kelvora.example/offers/3.png"},
        {"id": 4, "title": "Festival tables", "description": "Entry fees halved on festival tables this week.", "image": "https://kelvora.example/offers/4.png"},
        {"id": 5, "title": "Snake sprint", "description": "Win three Snakes & Ladders matches in a row for a 50 coin prize.", "image": "https://kelvora.example/offers/5.png"},
        {"id": 6, "title": "Night owl", "description": "Extra rewards for matches played between 10 pm and midnight.", "image": "https://kelvora.example/offers/6.png"},
        {"id": 7, "title": "Four player fiesta", "description": "Four player Ludo tables pay a 10 percent bigger prize today.", "image": "https://kelvora.example/offers/7.png"},
        {"id": 8, "title": "Comeback coins", "description": "Welcome back: 15 coins for your first match after a week away.", "image": "https://kelvora.example/offers/8.png"},
        {"id": 9, "title": "Private table week", "description": "No fee on the first private table you open with friends.", "image": "https://kelvora.example/offers/9.png"}
      ],
      "ludo_server": {"key": "ludo-app-key-0001", "ipaddress": "127.0.0.1", "port": "8491"},
      "snake_server": {"key": "snake-app-key-0001", "ipaddress": "127.0.0.1", "port": 8492}
    },
    "LUDO_DATA": {
      "LUDO": "1",
      "LUDO_GOLD": 1,
      "LUDO_TEXT": "Tables of 50 and 100 coins",
      "LUDO_GOLD_TEXT": "Tables of 250 and 500 coins",
      "LUDO_PRIME": "1",
      "LUDO_PRIME_TEXT": "Tables of 1000 and 2000 coins",
      "1on1": "One on One",
      "1on4": "Four Players",
      "friends": "Play with Friends",
      "offline": "Practice",
      "ludotime": "Open every day from 9 am to 11 pm",
      "snaketime": "Open every day from 10 am to 10 pm"
    },
    "SNAKE_DATA": {
      "SNAKE": "1",
      "SNAKE_GOLD": "0",
      "SNAKE_PRIME": 1,
      "SNAKE_TEXT": "Tables of 50 and 100 coins",
      "SNAKE_GOLD_TEXT": "Tables of 250 and 500 coins",
      "SNAKE_PRIME_TEXT": "Tables of 1000 and 2000 coins",
      "1on1": "One on One",
      "friends": "Play with Friends",
      "offline": "Practice",
      "Snake_Status": "1",
      "Snake_Message": "Snakes & Ladders opens at 10 am."
    },
    "account": {
      "name": "Asha Kumari",
      "number": "001122334455",
      "ifsc": "SBIN0000123",
      "mobile": "9876543210",
      "upi_id": "asha@upi",
      "id": "88"
    }
  }
})json");
}
