// The whole API server: storage, operations, payment page and health check behind one HTTP port.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

#include "Accounts.h"
#include "ClientApi.h"
#include "HttpServer.h"
#include "InternalApi.h"
#include "Matches.h"
#include "PaymentPage.h"
#include "RoomNodes.h"
#include "SessionBatcher.h"
#include "Wallet.h"
#include "WorkerPool.h"

namespace kelvora::api {

// Owns every part of the server; start() begins listening.
class ApiServer {
  public:
    struct Options {
        Settings settings;
        std::string dataDir;  // holds the SQLite file and the OTP outbox
        std::string dbUrl;    // postgresql://... ; empty for SQLite in dataDir
        Clock clock = systemNow;
    };

    explicit ApiServer(Options options);
    ~ApiServer();

    void start();
    void stop();
    void wait();
    int port() const;

    // Routes one request; `respond` gets the answer, at once or later from a worker.
    void route(HttpRequest& request, const Responder& respond);

    Database& database() { return *db_; }
    Wallet& wallet() { return *wallet_; }

  private:
    // Which methods a path answers; another method gets 405.
    enum Methods { Get, Post, GetOrPost };
    struct Route {
        Methods methods = Get;
        std::function<void(HttpRequest&, const std::string& query, const Responder&)> handle;
    };
    // Fills routes_: every path the server answers, in one table.
    void addRoutes();

    Options options_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<ServiceConfigSource> service_;
    std::unique_ptr<OutboxOtpSender> sender_;
    std::unique_ptr<PasswordHasher> hasher_;
    std::unique_ptr<RoomNodes> roomNodes_;  // only with a Redis configured
    std::unique_ptr<Services> services_;
    std::unique_ptr<Accounts> accounts_;
    std::unique_ptr<Wallet> wallet_;
    std::unique_ptr<Matches> matches_;
    std::unique_ptr<ClientApi> client_;
    std::unique_ptr<InternalApi> internal_;
    std::unique_ptr<PaymentPage> paymentPage_;
    std::unique_ptr<HttpServer> http_;
    std::unique_ptr<WorkerPool> workers_;       // after http_: its jobs answer through http_
    std::unique_ptr<SessionBatcher> sessions_;  // PostgreSQL only
    std::unordered_map<std::string, std::string> pages_;  // "/pages/x.html" -> HTML
    std::unordered_map<std::string, Route> routes_;       // by exact path
    std::atomic<bool> watching_{false};
    std::thread watcher_;
};

}  // namespace kelvora::api
