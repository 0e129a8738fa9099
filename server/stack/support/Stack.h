// Stack: one whole service for a test: the real API server on SQLite in a temporary folder and
// real room servers pointed at its internal address, on free loopback ports, with test
// settings (no turn clock, no computer pacing, short retries). Helpers sign players up and
// pay for coins through the same HTTP operations the app uses.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "support/ChildProcess.h"

namespace kelvora::stack {

using Json = nlohmann::json;
using Fields = std::vector<std::pair<std::string, std::string>>;

// A signed-up, logged-in player.
struct Player {
    std::string id, token, mobile, name;
};

class Stack {
  public:
    Stack();
    ~Stack();
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;

    // Starts kelvora-api and waits until /health answers; false if it never did. A restart
    // may keep the port the room servers were pointed at.
    bool startApi(bool samePort = false);
    // Signals kelvora-api and waits for it to end.
    void stopApi(int signal);
    // Starts (or restarts) the room server of `game` ("ludo", "snakes") on its port and waits
    // until it accepts connections; false if it never did.
    bool startRoom(const std::string& game);
    // The keys file room servers started after this call read (default: the API's own).
    void useRoomKeys(const std::string& path) { roomKeys_ = path; }
    // Changes one referee setting of `game` for room servers started after this call.
    void setGameSetting(const std::string& game, const std::string& key, const Json& value);
    // Signals the room server of `game` and waits for it to end.
    void stopRoom(const std::string& game, int signal);
    unsigned short roomPort(const std::string& game) const { return roomPorts_.at(game); }
    std::string matchLog(const std::string& game) const;
    std::string roomOutput(const std::string& game) const;
    const std::string& dir() const { return dir_; }
    // The API server's address ("http://127.0.0.1:PORT").
    std::string apiBase() const;

    // An app operation (client key and the device fields added as the app adds them).
    Json call(const std::string& tag, const Fields& fields, const std::string& token = "");
    // USER_EXIST, OTP with the code read from the outbox, VERIFY_OTP, LOGIN.
    Player signUp(const std::string& name);
    // A payment order paid on the sandbox payment page; false if any step failed.
    bool buyCoins(const Player& player, long long amount);
    // The balance USER_INFO reports (-1 when it could not be read).
    long long coin(const Player& player);
    // `kelvora-api admin ARGS...` against the running server's data folder.
    CommandResult admin(const std::vector<std::string>& args);
    // The ledger rows `admin balance` lists for a player: (kind, ref) -> summed amount.
    std::map<std::pair<std::string, std::string>, long long> ledger(const Player& player);

  private:
    std::string lastOtp(const std::string& mobile);

    std::string dir_;
    std::string clientKey_;
    unsigned short apiPort_ = 0;
    std::unique_ptr<ChildProcess> api_;
    Json roomSettings_;
    std::string roomKeys_;
    std::map<std::string, unsigned short> roomPorts_;
    std::map<std::string, std::unique_ptr<ChildProcess>> rooms_;
    int nextMobile_ = 0;
};

// Blocking HTTP on loopback; status 0 when nothing answered.
struct HttpAnswer {
    long status = 0;
    std::string body;
};
HttpAnswer httpPost(const std::string& url, const std::string& body);
HttpAnswer httpGet(const std::string& url);
std::string formEncode(const Fields& fields);

}  // namespace kelvora::stack
