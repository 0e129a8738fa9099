/*
 * Sends API calls as HTTP POSTs over a small pool of kept-alive connections and hands each JSON
 * answer to its caller's callback. A call is form-encoded and queued; pump() pairs it with an idle
 * connection or opens one, send() writes it and reads the reply, and finish() frees the slot,
 * parks or closes the connection and answers. The shared Impl holds all the state and is kept
 * alive by the handlers still pending. It has no lock, so calls must come from the thread that
 * runs the io_context.
 */
#include "host/HttpApiClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <deque>
#include <stdexcept>
#include <vector>

#include "host/Failure.h"

namespace kelvora::room {
namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

// Also the most connections open at once, because a new one is made only when none is idle.
constexpr std::size_t kMaxInFlight = 64;
// Queued requests only: one that arrives while 20000 wait is refused.
constexpr std::size_t kMaxWaiting = 20000;
// Given once to connecting and once to write and reply together, so a new connection may take 5 +
// 5 seconds. Queueing and name lookup are not counted.
constexpr auto kTimeout = std::chrono::seconds(5);

std::string urlEncode(const std::string& s) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because isalnum() is undefined for negative values and c >> 4 must stay within 0
    // to 15.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first: '&' is 0x26, so hex[2] and hex[6] make "%26". A space becomes
            // "%20", not '+'.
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
    // One kept-alive connection to the API server, carrying one request at a time.
    struct Link {
        explicit Link(net::io_context& io) : stream(io) {}
        beast::tcp_stream stream;
        beast::flat_buffer buffer;
        // Kept here because the asynchronous write and read use both messages after send() has
        // returned.
        http::request<http::string_body> request;
        http::response<http::string_body> response;
        Request current;
        bool used_before = false;  // served a request already: the server may have dropped it
    };

    net::io_context& io;
    std::string host, port, target, server_key;
    std::deque<Request> waiting;
    std::vector<std::shared_ptr<Link>> idle;  // connected and ready
    // Raised in pump() and lowered only in finish(); a request that is sent again keeps its slot.
    std::size_t in_flight = 0;
    tcp::resolver resolver;
    tcp::resolver::results_type endpoints;  // resolved once, again after a failed connect
    bool resolving = false;

    Impl(net::io_context& io_context, const std::string& url, std::string key)
        : io(io_context), server_key(std::move(key)), resolver(io_context) {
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
                // Posted, so that the callback never runs inside the caller's own call().
                if (done) done(ApiReply{});
            });
            return;
        }
        waiting.push_back(std::move(request));
        pump();
    }

    void pump() {
        // The lookup calls pump() again once there are addresses; until then requests stay queued,
        // even if a connection is idle.
        if (endpoints.empty()) return resolve();
        while (in_flight < kMaxInFlight && !waiting.empty()) {
            Request r = std::move(waiting.front());
            waiting.pop_front();
            ++in_flight;
            if (!idle.empty()) {
                // The connection used last is the least likely to have been dropped by the server
                // for idling.
                auto link = std::move(idle.back());
                idle.pop_back();
                link->current = std::move(r);
                send(link);
            } else {
                connect(std::move(r));
            }
        }
    }

    void resolve() {
        if (resolving || waiting.empty()) return;
        resolving = true;
        resolver.async_resolve(
            host, port,
            [self = shared_from_this()](beast::error_code ec, tcp::resolver::results_type results) {
                // Cleared before the callbacks below, so that a call made from one of them can
                // start a new lookup.
                self->resolving = false;
                if (ec || results.empty()) {
                    fail(ec, "API resolve");
                    // Nothing to connect to: everything waiting fails now, later calls try again.
                    auto failed = std::move(self->waiting);
                    // A moved-from deque has no promised contents. The callbacks run over the
                    // separate list, since they may add to `waiting`.
                    self->waiting.clear();
                    for (auto& r : failed)
                        if (r.done) r.done(ApiReply{});
                    return;
                }
                self->endpoints = std::move(results);
                self->pump();
            });
    }

    void connect(Request r) {
        auto link = std::make_shared<Link>(io);
        link->current = std::move(r);
        link->stream.expires_after(kTimeout);
        // Tries the addresses in turn under the one deadline set above.
        link->stream.async_connect(endpoints, [self = shared_from_this(), link](
                                                  beast::error_code ec, const tcp::endpoint&) {
            if (ec) {
                fail(ec, "API connect");
                self->endpoints = {};  // the address may have moved
                return self->finish(link, ApiReply{}, false);
            }
            beast::error_code ignored;
            link->stream.socket().set_option(tcp::no_delay(true), ignored);
            self->send(link);
        });
    }

    void send(const std::shared_ptr<Link>& link) {
        link->request = http::request<http::string_body>(http::verb::post, target, 11);
        link->request.set(http::field::host, host);
        link->request.set(http::field::content_type, "application/x-www-form-urlencoded");
        // Copied, not moved: failed() may need to send the same request again.
        link->request.body() = link->current.body;
        link->request.prepare_payload();
        link->response = {};
        // Replaces the connect deadline, and covers the reply as well as the write.
        link->stream.expires_after(kTimeout);
        auto self = shared_from_this();
        http::async_write(link->stream, link->request,
                          [self, link](beast::error_code ec, std::size_t) {
                              if (ec) return self->failed(link, ec, "API request");
                              http::async_read(link->stream, link->buffer, link->response,
                                               [self, link](beast::error_code ec, std::size_t) {
                                                   if (ec)
                                                       return self->failed(link, ec, "API reply");
                                                   self->finish(link, parse(link->response.body()),
                                                                link->response.keep_alive());
                                               });
                          });
    }

    // A kept-alive connection the server has closed meanwhile fails before any answer: the
    // request goes again on a new connection (the internal operations are idempotent).
    void failed(const std::shared_ptr<Link>& link, const beast::error_code& ec, const char* what) {
        // Any failure on a reused connection counts, a timeout too. The new Link starts with
        // used_before false, so a second failure is final and a request is repeated at most once.
        if (link->used_before) {
            link->stream.close();
            return connect(std::move(link->current));
        }
        fail(ec, what);  // no reply: the caller sees the API as unreachable
        finish(link, ApiReply{}, false);
    }

    // Every request that took a slot ends here, answered or not.
    void finish(const std::shared_ptr<Link>& link, ApiReply reply, bool keep) {
        --in_flight;
        auto done = std::move(link->current.done);
        link->current = {};
        link->stream.expires_never();
        if (keep) {
            link->used_before = true;
            // Leftover bytes would be read as the start of the next reply.
            link->buffer.clear();
            idle.push_back(link);
        } else {
            beast::error_code ignored;
            link->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
            link->stream.close();
        }
        // Posted, so queued requests start from a fresh handler and not deeper in this call chain.
        net::post(io, [self = shared_from_this()] { self->pump(); });
        // Last, when slot and connection are settled, because the callback may call straight back
        // into submit().
        if (done) done(reply);
    }

    // A body that is not a JSON object gives the same default reply as no answer. The HTTP status
    // is not looked at.
    static ApiReply parse(const std::string& body) {
        ApiReply reply;
        auto json = nlohmann::json::parse(body, nullptr, false);
        if (json.is_discarded() || !json.is_object()) return reply;
        reply.transport_ok = true;
        // A field of the wrong type is passed over, where a plain conversion would throw.
        if (auto it = json.find("status"); it != json.end() && it->is_string()) reply.status = *it;
        if (auto it = json.find("message"); it != json.end() && it->is_string())
            reply.message = *it;
        // Parsed replies always carry an object here: "data": [] becomes {}.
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

// Drops one reference only; requests under way keep Impl and still complete while the loop runs.
HttpApiClient::~HttpApiClient() = default;

// A request leaves this count just before its callback runs. Refused ones are never in it.
std::size_t HttpApiClient::pending() const {
    return impl_->waiting.size() + impl_->in_flight;
}

// Keeps the order given: {"a", "1 2"}, {"b", "&"} becomes a=1%202&b=%26.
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
