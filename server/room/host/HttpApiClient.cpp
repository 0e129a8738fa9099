#include "host/HttpApiClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <deque>
#include <stdexcept>

#include "host/Failure.h"

namespace kelvora::room {
namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

constexpr std::size_t kMaxInFlight = 64;
constexpr std::size_t kMaxWaiting = 20000;
constexpr auto kTimeout = std::chrono::seconds(5);

std::string urlEncode(const std::string& s) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

struct HttpApiClient::Impl : std::enable_shared_from_this<Impl> {
    struct Request {
        std::string body;
        std::function<void(const ApiReply&)> done;
    };
    // One request on its own connection.
    struct Exchange {
        explicit Exchange(net::io_context& io) : resolver(io), stream(io) {}
        tcp::resolver resolver;
        beast::tcp_stream stream;
        http::request<http::string_body> request;
        beast::flat_buffer buffer;
        http::response<http::string_body> response;
        std::function<void(const ApiReply&)> done;
    };

    net::io_context& io;
    std::string host, port, target, server_key;
    std::deque<Request> waiting;
    std::size_t in_flight = 0;

    Impl(net::io_context& io_context, const std::string& url, std::string key)
        : io(io_context), server_key(std::move(key)) {
        const std::string scheme = "http://";
        if (url.rfind(scheme, 0) != 0)
            throw std::invalid_argument("API address must start with http://");
        std::string rest = url.substr(scheme.size());
        auto slash = rest.find('/');
        std::string authority = rest.substr(0, slash);
        target = slash == std::string::npos ? "/" : rest.substr(slash);
        auto colon = authority.rfind(':');
        host = authority.substr(0, colon);
        port = colon == std::string::npos ? "80" : authority.substr(colon + 1);
        if (host.empty() || port.empty()) throw std::invalid_argument("bad API address");
    }

    void submit(Request request) {
        if (waiting.size() >= kMaxWaiting) {
            // Overload: fail fast (as if unreachable) rather than queue without end.
            net::post(io, [done = std::move(request.done)] {
                if (done) done(ApiReply{});
            });
            return;
        }
        waiting.push_back(std::move(request));
        pump();
    }

    void pump() {
        while (in_flight < kMaxInFlight && !waiting.empty()) {
            Request r = std::move(waiting.front());
            waiting.pop_front();
            ++in_flight;
            start(std::move(r));
        }
    }

    void finish(const std::shared_ptr<Exchange>& ex, ApiReply reply) {
        --in_flight;
        auto done = std::move(ex->done);
        beast::error_code ignored;
        ex->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        net::post(io, [self = shared_from_this()] { self->pump(); });
        if (done) done(reply);
    }

    void start(Request r) {
        auto ex = std::make_shared<Exchange>(io);
        ex->done = std::move(r.done);
        ex->request = http::request<http::string_body>(http::verb::post, target, 11);
        ex->request.set(http::field::host, host);
        ex->request.set(http::field::content_type, "application/x-www-form-urlencoded");
        ex->request.set(http::field::connection, "close");
        ex->request.body() = std::move(r.body);
        ex->request.prepare_payload();
        auto self = shared_from_this();
        // No reply: the caller sees the API as unreachable.
        auto give_up = [self, ex](const beast::error_code& ec, const char* what) {
            fail(ec, what);
            self->finish(ex, ApiReply{});
        };
        ex->resolver.async_resolve(
            host, port,
            [self, ex, give_up](beast::error_code ec, tcp::resolver::results_type results) {
                if (ec) return give_up(ec, "API resolve");
                ex->stream.expires_after(kTimeout);
                ex->stream.async_connect(
                    results, [self, ex, give_up](beast::error_code ec, const tcp::endpoint&) {
                        if (ec) return give_up(ec, "API connect");
                        http::async_write(
                            ex->stream, ex->request,
                            [self, ex, give_up](beast::error_code ec, std::size_t) {
                                if (ec) return give_up(ec, "API request");
                                http::async_read(
                                    ex->stream, ex->buffer, ex->response,
                                    [self, ex, give_up](beast::error_code ec, std::size_t) {
                                        if (ec) return give_up(ec, "API reply");
                                        self->finish(ex, parse(ex->response.body()));
                                    });
                            });
                    });
            });
    }

    static ApiReply parse(const std::string& body) {
        ApiReply reply;
        auto json = nlohmann::json::parse(body, nullptr, false);
        if (json.is_discarded() || !json.is_object()) return reply;
        reply.transport_ok = true;
        if (auto it = json.find("status"); it != json.end() && it->is_string()) reply.status = *it;
        if (auto it = json.find("message"); it != json.end() && it->is_string())
            reply.message = *it;
        if (auto it = json.find("data"); it != json.end() && it->is_object())
            reply.data = *it;
        else
            reply.data = nlohmann::json::object();
        return reply;
    }
};

HttpApiClient::HttpApiClient(net::io_context& io, const std::string& base_url,
                             std::string server_key)
    : impl_(std::make_shared<Impl>(io, base_url, std::move(server_key))) {}

HttpApiClient::~HttpApiClient() = default;

std::size_t HttpApiClient::pending() const {
    return impl_->waiting.size() + impl_->in_flight;
}

std::string HttpApiClient::formEncode(const ApiFields& fields) {
    std::string out;
    for (const auto& [k, v] : fields) {
        if (!out.empty()) out += '&';
        out += urlEncode(k) + '=' + urlEncode(v);
    }
    return out;
}

void HttpApiClient::call(std::string tag, ApiFields fields,
                         std::function<void(const ApiReply&)> done) {
    ApiFields all{{"TAG", std::move(tag)}, {"server_key", impl_->server_key}};
    for (auto& f : fields) all.push_back(std::move(f));
    impl_->submit(Impl::Request{formEncode(all), std::move(done)});
}

}  // namespace kelvora::room
