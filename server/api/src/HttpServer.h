// A small HTTP/1.1 server on Boost.Beast: keep-alive, size limits, idle timeouts, one event
// loop per thread. Beast stays inside HttpServer.cpp.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>  // Boost 1.74 asio needs it before its own headers

namespace kelvora::api {

// One request as the handler sees it.
struct HttpRequest {
    std::string method;
    std::string target;
    std::string contentType;
    std::string body;
};

// The handler's answer.
struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
};

// Sends the answer to one request, from any thread, once. Copies refer to the same request.
class Responder {
  public:
    struct Target {
        virtual ~Target() = default;
        virtual void respond(HttpResponse response) = 0;
        virtual void resume(std::function<void()> work) = 0;
    };
    explicit Responder(std::shared_ptr<Target> target) : target_(std::move(target)) {}
    void operator()(HttpResponse response) const { target_->respond(std::move(response)); }
    // Runs `work` on the thread of the request's connection (soon, never inside this call).
    void resume(std::function<void()> work) const { target_->resume(std::move(work)); }

  private:
    std::shared_ptr<Target> target_;
};

// Listens on one address. Each thread runs its own event loop with its own connections, so a
// connection's work never crosses threads; a handler either answers at once or hands the
// request (and its responder) to another thread and returns.
class HttpServer {
  public:
    using Handler = std::function<void(HttpRequest& request, const Responder& respond)>;
    struct Options {
        std::string address = "127.0.0.1";
        int port = 0;  // 0 picks a free port
        int threads = 1;
        size_t maxBodyBytes = 16384;
        int idleTimeoutSeconds = 30;
    };

    HttpServer(Options options, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and starts the threads; throws when the address is taken.
    void start();
    // Stops accepting and ends every connection; returns when the threads are done.
    void stop();
    // Blocks until stop() is called from elsewhere (or a signal handler stops it).
    void wait();
    int port() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvora::api
