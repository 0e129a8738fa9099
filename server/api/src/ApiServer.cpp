#include "ApiServer.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Ledger.h"
#include "Schema.h"

namespace kelvora::api {

namespace {

HttpResponse json(Reply reply) {
    HttpResponse r;
    r.body = reply.raw.empty() ? reply.body() : std::move(reply.raw);
    return r;
}

HttpResponse text(int status, const std::string& body) {
    return HttpResponse{status, "text/plain; charset=utf-8", body};
}

}  // namespace

ApiServer::ApiServer(Options options) : options_(std::move(options)) {
    initSecrets();
    const Settings& s = options_.settings;
    std::filesystem::create_directories(options_.dataDir);
    std::string where = options_.dbUrl.empty()
                            ? (std::filesystem::path(options_.dataDir) / "kelvora.db").string()
                            : options_.dbUrl;
    db_ = Database::open(where, s.sqliteSynchronous);
    ensureSchema(*db_);
    service_ = std::make_unique<ServiceConfigSource>(s.serviceFile);
    sender_ = std::make_unique<OutboxOtpSender>(
        (std::filesystem::path(options_.dataDir) / "otp-outbox.jsonl").string());
    hasher_ = std::make_unique<PasswordHasher>(s.passwordHashCost);
    services_ = std::unique_ptr<Services>(
        new Services{*db_, options_.settings, *service_, *sender_, *hasher_, options_.clock});
    if (!s.redis.empty()) {
        RoomNodes::Options nodes;
        nodes.redis = common::RedisAddress::parse(s.redis, s.redisPassword);
        nodes.keepLast = std::chrono::seconds(std::max(0, s.redisFallbackSeconds));
        roomNodes_ = std::make_unique<RoomNodes>(nodes);
        services_->roomNodes = roomNodes_.get();
    }
    accounts_ = std::make_unique<Accounts>(*services_);
    wallet_ = std::make_unique<Wallet>(*services_);
    matches_ = std::make_unique<Matches>(*services_);
    client_ = std::make_unique<ClientApi>(*services_, *accounts_, *wallet_, *matches_);
    internal_ = std::make_unique<InternalApi>(*services_, *accounts_, *matches_);
    paymentPage_ = std::make_unique<PaymentPage>(*wallet_);
    // The pages are read once; only names listed here are ever served (no paths from requests).
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(s.pagesDir, ec)) {
        if (entry.path().extension() != ".html") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        pages_["/pages/" + entry.path().filename().string()] = text.str();
    }
    if (pages_.count("/pages/download.html")) pages_["/download"] = pages_["/pages/download.html"];
    HttpServer::Options http;
    http.address = s.bind;
    http.port = s.port;
    // Sized to the cores this process may use (taskset, containers), not to the machine. On
    // SQLite a network thread per core answers the quick reads; PostgreSQL reads wait on a
    // round trip, so a few more threads keep the cores busy meanwhile.
    const int cores = usableCores();
    http.threads = s.threads > 0 ? s.threads : (db_->postgres() ? 3 * cores : cores);
    http.maxBodyBytes = s.limits.maxBodyBytes;
    http.idleTimeoutSeconds = s.limits.idleTimeoutSeconds;
    // Workers mostly wait (on a hash gate, on a commit); enough of them fill a group commit.
    const int workers = s.workerThreads > 0 ? s.workerThreads : std::clamp(16 * cores, 16, 128);
    // Every thread may hold one connection; PostgreSQL's backends are kept near the threads
    // that run at once rather than one per waiting worker.
    const int connections =
        s.dbConnections > 0 ? s.dbConnections
                            : (db_->postgres() ? http.threads + 2 * cores : http.threads + workers);
    db_->setMaxConnections(static_cast<size_t>(connections));
    if (s.groupCommit) {
        // SQLite has one writer at a time, so one commit thread. On PostgreSQL each commit
        // thread mostly waits on round trips to the database, so a few per core overlap them;
        // they share the players out and lock each batch's players in one order.
        const int committers =
            !db_->postgres() ? 1 : (s.commitThreads > 0 ? s.commitThreads : 2 * cores);
        db_->startGroupCommit(256, static_cast<size_t>(committers), Ledger::lockPlayers);
    }
    if (db_->postgres()) {
        // Each PostgreSQL lookup is a round trip: the quick reads' sessions share them.
        sessions_ = std::make_unique<SessionBatcher>(
            [this](const std::vector<std::string>& tokens) {
                return accounts_->authenticateMany(tokens);
            },
            256);
        client_->lookUpSessionsLater([this](const std::string& token, auto found) {
            sessions_->find(token, std::move(found));
        });
    }
    workers_ = std::make_unique<WorkerPool>(workers);
    addRoutes();
    http_ = std::make_unique<HttpServer>(
        http, [this](HttpRequest& r, const Responder& respond) { route(r, respond); });
}

ApiServer::~ApiServer() {
    stop();
}

void ApiServer::start() {
    if (roomNodes_) roomNodes_->start();
    http_->start();
    watching_ = true;
    watcher_ = std::thread([this] {
        // Operators edit the service file in place; changes apply within a few seconds.
        for (int tick = 0; watching_; ++tick) {
            for (int i = 0; i < 10 && watching_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            try {
                db_->maintain();
            } catch (const std::exception& e) {
                std::clog << "storage housekeeping failed: " << e.what() << std::endl;
            }
            if (tick % 2 != 1) continue;
            std::string error = service_->refresh();
            if (!error.empty())
                std::clog << "service file refused, keeping the old one: " << error << std::endl;
        }
    });
}

void ApiServer::stop() {
    if (http_) http_->stop();
    if (workers_) workers_->stop();  // answers what was queued; the commit thread still runs
    if (sessions_) sessions_->stop();
    watching_ = false;
    if (watcher_.joinable()) watcher_.join();
    if (roomNodes_) roomNodes_->stop();
}

void ApiServer::wait() {
    http_->wait();
}

int ApiServer::port() const {
    return http_->port();
}

void ApiServer::addRoutes() {
    // Quick operations are answered on the network thread; the rest wait on a worker.
    auto operations = [this](auto& api) {
        return [this, &api](HttpRequest& request, const std::string&, const Responder& respond) {
            common::Form form = common::Form::parse(request.body);
            form.makeValidUtf8();  // stored text is always valid UTF-8, on every backend
            if (api.quick(form))
                return api.handleQuick(
                    std::move(form), [respond](Reply reply) { respond(json(std::move(reply))); },
                    [respond](std::function<void()> work) { respond.resume(std::move(work)); });
            workers_->post(
                [&api, form = std::move(form), respond] { respond(json(api.handle(form))); });
        };
    };
    // The app's endpoint is also reached without its trailing slash.
    for (const char* path : {"/app/vp3.4/", "/app/vp3.4"})
        routes_[path] = {Post, operations(*client_)};
    for (const char* path : {"/app/v2.7/", "/app/v2.7"})
        routes_[path] = {Post, operations(*internal_)};
    for (const char* path : {"/app/vp3.4/app_payment.php", "/app_payment.php"})
        routes_[path] = {GetOrPost, [this](HttpRequest& request, const std::string& query,
                                           const Responder& respond) {
                             if (request.method != "POST")
                                 return respond(paymentPage_->show(query));
                             workers_->post([this, body = std::move(request.body), respond] {
                                 respond(paymentPage_->act(body));
                             });
                         }};
    routes_["/health"] = {
        GetOrPost, [this](HttpRequest&, const std::string&, const Responder& respond) {
            try {
                db_->acquire()->query("SELECT 1");
                respond(json(Reply::ok("healthy")));
            } catch (const std::exception& e) {
                HttpResponse r = json(Reply::fail("ERROR", "storage unavailable"));
                r.status = 503;
                respond(std::move(r));
            }
        }};
    // Only the pages read at start are served: no path from a request reaches the file system.
    for (const auto& [path, html] : pages_)
        routes_[path] = {
            Get, [&html = html](HttpRequest&, const std::string&, const Responder& respond) {
                respond(HttpResponse{200, "text/html; charset=utf-8", html});
            }};
}

void ApiServer::route(HttpRequest& request, const Responder& respond) {
    std::string path = request.target, query;
    if (size_t q = path.find('?'); q != std::string::npos) {
        query = path.substr(q + 1);
        path.resize(q);
    }
    auto it = routes_.find(path);
    if (it == routes_.end()) return respond(text(404, "not found\n"));
    const Route& route = it->second;
    const bool post = request.method == "POST";
    if (post ? route.methods == Get : route.methods == Post)
        return respond(text(405, post ? "use GET\n" : "use POST\n"));
    route.handle(request, query, respond);
}

}  // namespace kelvora::api
