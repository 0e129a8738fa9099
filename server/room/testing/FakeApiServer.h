// FakeApiServer: a loopback HTTP stand-in for the API server's internal operations, for tests
// of the room server and its games. It serves "VERIFY_TOKEN", "TAKE_FEE", "PAY_PRIZE",
// "REFUND" and "MATCH_RECORD" with the statuses and idempotency of the real ones, checks the
// server key, keeps balances in memory and records every request.
// Stable interface: only additive changes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plugin/RoomGame.h"

namespace kelvora::room::testing {

// Form fields of one request, by name.
using FormFields = std::map<std::string, std::string>;

class FakeApiServer {
  public:
    // Listens on `address` (loopback unless a load run puts it on a namespace's link).
    explicit FakeApiServer(std::string server_key = "test-server-key", unsigned short port = 0,
                           const std::string& address = "127.0.0.1");
    ~FakeApiServer();
    FakeApiServer(const FakeApiServer&) = delete;
    FakeApiServer& operator=(const FakeApiServer&) = delete;

    // "http://<address>:<port>/app/v2.7/"
    std::string baseUrl() const;
    const std::string& serverKey() const { return server_key_; }

    // A user whose session token is `token`; VERIFY_TOKEN answers with this account.
    void addUser(const std::string& token, const Account& account);
    long long balance(const std::string& user_id) const;
    // Every request received, in order.
    std::vector<FormFields> requests() const;
    std::vector<FormFields> requests(const std::string& tag) const;
    // While true, every request gets no reply and the connection is closed.
    void setUnreachable(bool unreachable);
    // While true, any token "T<id>" verifies as user <id> with 100000 coins (load tools).
    void acceptAnyToken(bool any);
    // While true, each connection is closed after its reply even though the reply said it
    // stays open, as a server does whose keep-alive time runs out just then.
    void dropKeptAliveConnections(bool drop);
    // TCP connections accepted so far.
    std::size_t connectionsAccepted() const;
    // `seen` runs (on the server's thread) with each request as it arrives, before its answer.
    void onRequest(std::function<void(const FormFields&)> seen);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string server_key_;
};

}  // namespace kelvora::room::testing
