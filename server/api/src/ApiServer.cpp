#include "ApiServer.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Schema.h"

namespace kelvora::api {

namespace {

HttpResponse json(const Reply& reply) {
    HttpResponse r;
    r.body = reply.body();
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
    // PostgreSQL requests wait on a network round trip, so more threads keep the cores busy.
    const int cores = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    // Capped so that the pool stays well inside PostgreSQL's default 100 connections.
    http.threads = s.threads > 0 ? s.threads : (db_->postgres() ? std::min(4 * cores, 64) : cores);
    http.maxBodyBytes = s.limits.maxBodyBytes;
    http.idleTimeoutSeconds = s.limits.idleTimeoutSeconds;
    addRoutes();
    http_ = std::make_unique<HttpServer>(http, [this](const HttpRequest& r) { return route(r); });
}

ApiServer::~ApiServer() {
    stop();
}

void ApiServer::start() {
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
    watching_ = false;
    if (watcher_.joinable()) watcher_.join();
}

void ApiServer::wait() {
    http_->wait();
}

int ApiServer::port() const {
    return http_->port();
}

void ApiServer::addRoutes() {
    auto operations = [](auto& api) {
        return [&api](const HttpRequest& request, const std::string&) {
            common::Form form = common::Form::parse(request.body);
            form.makeValidUtf8();  // stored text is always valid UTF-8, on every backend
            return json(api.handle(form));
        };
    };
    // The app's endpoint is also reached without its trailing slash.
    for (const char* path : {"/app/vp3.4/", "/app/vp3.4"})
        routes_[path] = {Post, operations(*client_)};
    for (const char* path : {"/app/v2.7/", "/app/v2.7"})
        routes_[path] = {Post, operations(*internal_)};
    for (const char* path : {"/app/vp3.4/app_payment.php", "/app_payment.php"})
        routes_[path] = {GetOrPost, [this](const HttpRequest& request, const std::string& query) {
                             return request.method == "POST" ? paymentPage_->act(request.body)
                                                             : paymentPage_->show(query);
                         }};
    routes_["/health"] = {GetOrPost, [this](const HttpRequest&, const std::string&) {
                              try {
                                  db_->acquire()->query("SELECT 1");
                                  return json(Reply::ok("healthy"));
                              } catch (const std::exception& e) {
                                  HttpResponse r =
                                      json(Reply::fail("ERROR", "storage unavailable"));
                                  r.status = 503;
                                  return r;
                              }
                          }};
    // Only the pages read at start are served: no path from a request reaches the file system.
    for (const auto& [path, html] : pages_)
        routes_[path] = {Get, [&html = html](const HttpRequest&, const std::string&) {
                             return HttpResponse{200, "text/html; charset=utf-8", html};
                         }};
}

HttpResponse ApiServer::route(const HttpRequest& request) {
    std::string path = request.target, query;
    if (size_t q = path.find('?'); q != std::string::npos) {
        query = path.substr(q + 1);
        path.resize(q);
    }
    auto it = routes_.find(path);
    if (it == routes_.end()) return text(404, "not found\n");
    const Route& route = it->second;
    const bool post = request.method == "POST";
    if (post ? route.methods == Get : route.methods == Post)
        return text(405, post ? "use GET\n" : "use POST\n");
    return route.handle(request, query);
}

}  // namespace kelvora::api
