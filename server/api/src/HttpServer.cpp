#include "HttpServer.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace kelvora::api {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(tcp::socket socket, const HttpServer::Handler& handler, const HttpServer::Options& o)
        : stream_(std::move(socket)), handler_(handler), options_(o) {}

    void run() { read(); }

  private:
    void read() {
        parser_.emplace();
        parser_->header_limit(8192);
        parser_->body_limit(options_.maxBodyBytes);
        stream_.expires_after(std::chrono::seconds(options_.idleTimeoutSeconds));
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->onHeader(ec); });
    }

    void onHeader(beast::error_code ec) {
        if (ec) {
            onRead(ec);
            return;
        }
        // Clients that wait for "100 Continue" before a larger body (libcurl does) get it.
        if (beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
            auto cont =
                std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
            http::async_write(stream_, *cont,
                              [self = shared_from_this(), cont](beast::error_code ec, size_t) {
                                  if (ec) return self->close();
                                  self->readBody();
                              });
            return;
        }
        readBody();
    }

    void readBody() {
        http::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
            ec == asio::error::connection_reset || ec == asio::error::operation_aborted) {
            close();
            return;
        }
        if (ec == http::error::body_limit || ec == http::error::header_limit) {
            reply(413, "text/plain", "request too large\n", false);
            return;
        }
        if (ec) {
            reply(400, "text/plain", "bad request\n", false);
            return;
        }
        auto& req = parser_->get();
        HttpRequest request;
        request.method = std::string(req.method_string());
        request.target = std::string(req.target());
        request.contentType = std::string(req[http::field::content_type]);
        request.body = std::move(req.body());
        HttpResponse response;
        try {
            response = handler_(request);
        } catch (const std::exception& e) {
            std::clog << "request failed: " << e.what() << std::endl;
            response = HttpResponse{500, "text/plain", "internal error\n"};
        }
        reply(response.status, response.contentType, std::move(response.body), req.keep_alive());
    }

    void reply(int status, const std::string& type, std::string body, bool keepAlive) {
        auto res = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(status), 11);
        res->set(http::field::server, "kelvora-api");
        res->set(http::field::content_type, type);
        res->set(http::field::cache_control, "no-store");
        res->keep_alive(keepAlive);
        res->body() = std::move(body);
        res->prepare_payload();
        http::async_write(
            stream_, *res,
            [self = shared_from_this(), res, keepAlive](beast::error_code ec, size_t) {
                if (ec || !keepAlive) {
                    self->close();
                    return;
                }
                self->read();
            });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.socket().close(ignored);
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    const HttpServer::Handler& handler_;
    const HttpServer::Options& options_;
};

}  // namespace

struct HttpServer::Impl {
    Options options;
    Handler handler;
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable stopped;
    bool running = false;
    int port = 0;

    void accept() {
        acceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket s) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
            if (!ec) {
                beast::error_code ignored;
                s.set_option(tcp::no_delay(true), ignored);
                std::make_shared<Session>(std::move(s), handler, options)->run();
            }
            accept();
        });
    }
};

HttpServer::HttpServer(Options options, Handler handler) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->handler = std::move(handler);
}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::start() {
    auto& i = *impl_;
    tcp::endpoint endpoint(asio::ip::make_address(i.options.address),
                           static_cast<unsigned short>(i.options.port));
    i.acceptor.open(endpoint.protocol());
    i.acceptor.set_option(asio::socket_base::reuse_address(true));
    i.acceptor.bind(endpoint);
    i.acceptor.listen(asio::socket_base::max_listen_connections);
    i.port = i.acceptor.local_endpoint().port();
    i.running = true;
    i.accept();
    int n = std::max(1, i.options.threads);
    for (int t = 0; t < n; ++t) i.threads.emplace_back([&i] { i.ioc.run(); });
}

void HttpServer::stop() {
    auto& i = *impl_;
    {
        std::lock_guard lock(i.mutex);
        if (!i.running) return;
        i.running = false;
    }
    asio::post(i.ioc, [&i] {
        beast::error_code ignored;
        i.acceptor.close(ignored);
    });
    i.ioc.stop();
    for (auto& t : i.threads)
        if (t.joinable()) t.join();
    i.threads.clear();
    i.stopped.notify_all();
}

void HttpServer::wait() {
    std::unique_lock lock(impl_->mutex);
    impl_->stopped.wait(lock, [&] { return !impl_->running; });
}

int HttpServer::port() const {
    return impl_->port;
}

}  // namespace kelvora::api
