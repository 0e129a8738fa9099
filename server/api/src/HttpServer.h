// A small HTTP/1.1 server on Boost.Beast: keep-alive, size limits, idle timeouts, a fixed pool
// of threads running one handler. Beast stays inside HttpServer.cpp.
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

// Listens on one address; handlers run on the pool's threads and may block briefly.
class HttpServer {
  public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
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
