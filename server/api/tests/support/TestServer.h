// A real API server on a free loopback port for tests, on SQLite or a fresh PostgreSQL
// database, with a clock the test can move and helpers that speak the wire format.
#pragma once

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ApiServer.h"

namespace kelvora::api::test {

using Json = nlohmann::json;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The PostgreSQL URL of the test cluster, or "" when there is none.
std::string postgresClusterUrl();
// A new empty database in the test cluster; returns its URL.
std::string freshPostgresDatabase();

// The keys and settings the tests run with (fast password hashing, default limits).
Settings testSettings(const std::string& dir);

// A fresh temporary folder, removed when the object ends.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// One HTTP answer.
struct HttpAnswer {
    long status = 0;
    std::string body;
    Json json() const;
};

// Blocking HTTP on loopback (libcurl).
HttpAnswer httpPost(const std::string& url, const std::string& body);
HttpAnswer httpGet(const std::string& url);

// A signed-up user.
struct TestUser {
    std::string id, token, mobile, email, password;
};

// Speaks the wire format to a server at `base` whose OTP outbox is `outbox`.
class ApiClient {
  public:
    ApiClient(std::string base, Settings settings, std::string outbox)
        : base_(std::move(base)), settings_(std::move(settings)), outbox_(std::move(outbox)) {}
    const std::string& base() const { return base_; }
    // Posts to the app endpoint with the client key and the token added as the app does.
    Json call(const std::string& tag, Fields fields, const std::string& token = "");
    // Posts to the internal endpoint with the server key.
    Json internal(const std::string& tag, Fields fields);
    // The newest code the outbox holds for a mobile number.
    std::string lastOtp(const std::string& mobile);
    // Signs up through USER_EXIST, OTP and VERIFY_OTP, then logs in.
    TestUser signUp(const std::string& mobile, const std::string& parentCode = "",
                    const std::string& name = "Player");
    // Credits coins the way a player does: an order paid on the payment page.
    void buyCoins(const TestUser& user, int64_t amount);
    int64_t balance(const TestUser& user);

  private:
    std::string base_;
    Settings settings_;
    std::string outbox_;
};

// Starts the server in this process; "postgres" backends skip when there is no cluster.
class TestServer {
  public:
    explicit TestServer(const std::string& backend, Settings settings = {});
    ~TestServer();

    static bool available(const std::string& backend);

    std::string base() const { return client_->base(); }
    Json call(const std::string& tag, Fields fields, const std::string& token = "") {
        return client_->call(tag, std::move(fields), token);
    }
    Json internal(const std::string& tag, Fields fields) {
        return client_->internal(tag, std::move(fields));
    }
    std::string lastOtp(const std::string& mobile) { return client_->lastOtp(mobile); }
    TestUser signUp(const std::string& mobile, const std::string& parentCode = "",
                    const std::string& name = "Player") {
        return client_->signUp(mobile, parentCode, name);
    }
    void buyCoins(const TestUser& user, int64_t amount) { client_->buyCoins(user, amount); }
    int64_t balance(const TestUser& user) { return client_->balance(user); }

    void advanceClock(int64_t seconds) { offset_ += seconds; }
    ApiServer& server() { return *server_; }
    const Settings& settings() const { return settings_; }
    const std::string& dataDir() const { return dir_.path(); }

  private:
    TempDir dir_;
    Settings settings_;
    std::shared_ptr<std::atomic<int64_t>> offsetHolder_ = std::make_shared<std::atomic<int64_t>>(0);
    std::atomic<int64_t>& offset_ = *offsetHolder_;
    std::unique_ptr<ApiServer> server_;
    std::unique_ptr<ApiClient> client_;
};

}  // namespace kelvora::api::test
