#include "HttpServer.h"

#include <atomic>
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
    // Bound to their loop's own executor type rather than the type-erased default, which is
    // copied on every operation.
    using Executor = asio::io_context::executor_type;
    using Socket = asio::basic_stream_socket<tcp, Executor>;
    using Clock = std::chrono::steady_clock;
    using Timer = asio::basic_waitable_timer<Clock, asio::wait_traits<Clock>, Executor>;

  public:
    Session(tcp::socket socket, asio::io_context& loop, const HttpServer::Handler& handler,
            const HttpServer::Options& o)
        : socket_(loop.get_executor(), protocolOf(socket), socket.release()),
          loop_(loop),
          idle_(loop.get_executor()),
          handler_(handler),
          options_(o) {}

    void run() {
        watchIdle(std::chrono::seconds(options_.idleTimeoutSeconds));
        read();
    }

    // Sends the answer on the session's own thread.
    void answer(HttpResponse response, bool keepAlive) {
        if (loop_.stopped()) return;  // shutting down: the connection goes with its loop
        if (loop_.get_executor().running_in_this_thread()) {
            reply(response.status, response.contentType, std::move(response.body), keepAlive);
            return;
        }
        asio::post(loop_, [self = shared_from_this(), response = std::move(response),
                           keepAlive]() mutable {
            self->reply(response.status, response.contentType, std::move(response.body), keepAlive);
        });
    }

  private:
    static tcp protocolOf(const tcp::socket& socket) {
        beast::error_code ec;
        auto endpoint = socket.local_endpoint(ec);
        return ec ? tcp::v4() : endpoint.protocol();
    }

    // One request's way back; a handler that drops it without answering gets a 500 sent.
    struct Exchange : Responder::Target {
        Exchange(std::shared_ptr<Session> session, bool keepAlive)
            : session(std::move(session)), keepAlive(keepAlive) {}
        ~Exchange() override {
            if (!answered.exchange(true))
                session->answer(HttpResponse{500, "text/plain", "internal error\n"}, false);
        }
        void respond(HttpResponse response) override {
            if (!answered.exchange(true)) session->answer(std::move(response), keepAlive);
        }
        void resume(std::function<void()> work) override {
            if (!session->loop_.stopped()) asio::post(session->loop_, std::move(work));
        }
        std::shared_ptr<Session> session;
        bool keepAlive;
        std::atomic<bool> answered{false};
    };

    // One timer per connection, woken about once per timeout instead of being reset for every
    // read and write: a connection that has waited longer than the timeout on a read or a
    // write (not on its handler) is closed.
    void watchIdle(Clock::duration after) {
        idle_.expires_after(after);
        idle_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || !self->socket_.is_open()) return;
            const auto limit = std::chrono::seconds(self->options_.idleTimeoutSeconds);
            const auto waited = Clock::now() - self->since_;
            if (!self->handling_ && waited >= limit) return self->close();
            self->watchIdle(self->handling_ ? limit : limit - waited);
        });
    }

    void read() {
        parser_.emplace();
        parser_->header_limit(8192);
        parser_->body_limit(options_.maxBodyBytes);
        since_ = Clock::now();
        http::async_read_header(
            socket_, buffer_, *parser_,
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
            http::async_write(socket_, *cont,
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
            socket_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        if (ec == http::error::end_of_stream || ec == asio::error::connection_reset ||
            ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor) {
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
        request_.method = std::string(req.method_string());
        request_.target = std::string(req.target());
        request_.contentType = std::string(req[http::field::content_type]);
        request_.body = std::move(req.body());
        handling_ = true;  // no timeout while the handler works
        Responder respond(std::make_shared<Exchange>(shared_from_this(), req.keep_alive()));
        try {
            handler_(request_, respond);
        } catch (const std::exception& e) {
            std::clog << "request failed: " << e.what() << std::endl;
            respond(HttpResponse{500, "text/plain", "internal error\n"});
        }
    }

    void reply(int status, const std::string& type, std::string body, bool keepAlive) {
        response_ = {};
        response_.result(static_cast<http::status>(status));
        response_.version(11);
        response_.set(http::field::server, "kelvora-api");
        response_.set(http::field::content_type, type);
        response_.set(http::field::cache_control, "no-store");
        response_.keep_alive(keepAlive);
        response_.body() = std::move(body);
        response_.prepare_payload();
        handling_ = false;
        since_ = Clock::now();
        http::async_write(socket_, response_,
                          [self = shared_from_this(), keepAlive](beast::error_code ec, size_t) {
                              if (ec || !keepAlive) {
                                  self->close();
                                  return;
                              }
                              self->read();
                          });
    }

    void close() {
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        socket_.close(ignored);
        idle_.cancel();
    }

    Socket socket_;
    asio::io_context& loop_;
    Timer idle_;
    Clock::time_point since_;  // when the current read or write began
    bool handling_ = false;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    HttpRequest request_;
    http::response<http::string_body> response_;
    const HttpServer::Handler& handler_;
    const HttpServer::Options& options_;
};

}  // namespace

struct HttpServer::Impl {
    Options options;
    Handler handler;
    // One event loop per thread; the first also accepts and deals connections out in turn.
    std::vector<std::unique_ptr<asio::io_context>> loops;
    std::unique_ptr<tcp::acceptor> acceptor;
    size_t next = 0;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable stopped;
    bool running = false;
    int port = 0;

    void accept() {
        asio::io_context& target = *loops[next++ % loops.size()];
        acceptor->async_accept(target, [this, &target](beast::error_code ec, tcp::socket s) {
            if (ec == asio::error::operation_aborted || !acceptor->is_open()) return;
            if (!ec) {
                beast::error_code ignored;
                s.set_option(tcp::no_delay(true), ignored);
                auto session = std::make_shared<Session>(std::move(s), target, handler, options);
                asio::post(target, [session] { session->run(); });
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
    const int n = std::max(1, i.options.threads);
    for (int t = 0; t < n; ++t) i.loops.push_back(std::make_unique<asio::io_context>(1));
    tcp::endpoint endpoint(asio::ip::make_address(i.options.address),
                           static_cast<unsigned short>(i.options.port));
    i.acceptor = std::make_unique<tcp::acceptor>(*i.loops[0]);
    i.acceptor->open(endpoint.protocol());
    i.acceptor->set_option(asio::socket_base::reuse_address(true));
    i.acceptor->bind(endpoint);
    i.acceptor->listen(asio::socket_base::max_listen_connections);
    i.port = i.acceptor->local_endpoint().port();
    i.running = true;
    i.accept();
    for (auto& loop : i.loops)
        i.threads.emplace_back([&loop] {
            // Kept running while idle; stop() ends it.
            auto guard = asio::make_work_guard(*loop);
            loop->run();
        });
}

void HttpServer::stop() {
    auto& i = *impl_;
    {
        std::lock_guard lock(i.mutex);
        if (!i.running) return;
        i.running = false;
    }
    asio::post(*i.loops[0], [&i] {
        beast::error_code ignored;
        i.acceptor->close(ignored);
    });
    for (auto& loop : i.loops) loop->stop();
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
