/*
 * Answers form-encoded HTTP requests with JSON envelopes from in-memory accounts, so a test can
 * drive API calls without a real backend. One background thread runs the accept loop and every
 * connection; each request body becomes a field map, goes to the test's callback and then to the
 * tag dispatch, whose result is written back. Test threads reach the same state through the public
 * methods, so one mutex guards accounts, bookings, log and switches. The constructor listens
 * before it starts the thread, and the destructor stops the loop and joins before that state is
 * freed.
 */
#include "testing/FakeApiServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <set>
#include <thread>
#include <tuple>

namespace kelvora::room::testing {
namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

// Decodes a form name or value: "a+b%21" becomes "a b!". A '%' with fewer than two characters
// after it is kept as it stands.
std::string urlDecode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Splits on '&' and then on the first '=', decoding only afterwards so that an escaped "%26" or
// "%3D" stays inside its value. A name without '=' gets an empty value, empty pairs are skipped,
// and the last of several equal names wins.
FormFields parseForm(const std::string& body) {
    FormFields out;
    std::size_t pos = 0;
    // The bound includes size() because a trailing '&' leaves pos there; substr then yields an
    // empty pair and the loop ends.
    while (pos <= body.size()) {
        auto amp = body.find('&', pos);
        std::string pair =
            body.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        auto eq = pair.find('=');
        if (!pair.empty())
            out[urlDecode(pair.substr(0, eq))] =
                eq == std::string::npos ? "" : urlDecode(pair.substr(eq + 1));
        if (amp == std::string::npos) break;
        pos = amp + 1;
    }
    return out;
}

}  // namespace

struct FakeApiServer::Impl {
    // Declared before the acceptor, which uses it and so must be destroyed first. Only one thread
    // runs it, so handlers never overlap each other.
    net::io_context io{1};
    tcp::acceptor acceptor{io};
    std::thread thread;
    mutable std::mutex mutex;
    std::map<std::string, Account> users_by_token;
    // Current coins by user id. This, not the coin field of the stored account, is what bookings
    // change and VERIFY_TOKEN reports.
    std::map<std::string, long long> balances;
    // Data of each successful booking by match, user and tag, kept so that a repeated request gets
    // the first answer again.
    std::map<std::tuple<std::string, std::string, std::string>, nlohmann::json> booked;
    std::set<std::string> records;
    std::vector<FormFields> log;
    bool unreachable = false;
    bool any_token = false;
    bool drop_kept_alive = false;
    std::function<void(const FormFields&)> on_request;
    std::size_t connections = 0;
    std::string key;

    // Holds the mutex from the log entry to the result, so a test never sees a half-made booking.
    // Requests with a wrong key are logged too, since logging comes first.
    nlohmann::json answer(const FormFields& f) {
        std::lock_guard lock(mutex);
        log.push_back(f);
        auto get = [&](const char* k) {
            auto it = f.find(k);
            return it == f.end() ? std::string() : it->second;
        };
        auto envelope = [](const char* status, nlohmann::json data = nlohmann::json::object()) {
            return nlohmann::json{{"status", status}, {"message", ""}, {"data", data}};
        };
        if (get("server_key") != key) return envelope("NOT_ALLOWED");
        std::string tag = get("TAG");
        if (tag == "VERIFY_TOKEN") {
            std::string token = get("token");
            auto it = users_by_token.find(token);
            // With the switch on, "T7" creates user "7" on first use, while a bare "T" is refused.
            // The new entry is then found like any added user.
            if (it == users_by_token.end() && any_token && token.size() > 1 && token[0] == 'T') {
                Account a{token.substr(1), "Player " + token.substr(1), "AVTAR-0", 100000, 0, 0};
                it = users_by_token.emplace(token, a).first;
                // emplace leaves an existing balance alone, so a user id already known under
                // another token keeps its coins.
                balances.emplace(a.user_id, a.coin);
            }
            if (it == users_by_token.end()) return envelope("NOT_VALID");
            const Account& a = it->second;
            return envelope("OK", {{"user_id", a.user_id},
                                   {"name", a.name},
                                   {"image", a.image},
                                   {"coin", std::to_string(balances[a.user_id])},
                                   {"played", std::to_string(a.played)},
                                   {"won", std::to_string(a.won)}});
        }
        if (tag == "TAKE_FEE" || tag == "PAY_PRIZE" || tag == "REFUND") {
            auto id = std::make_tuple(get("match_id"), get("user_id"), tag);
            // A repeat moves no coins: with 1000 coins, a fee of 100 answers "900", and the same
            // request again answers "900" from the stored data. This check precedes the amount, so
            // a repeat is not parsed or compared.
            if (auto it = booked.find(id); it != booked.end()) return envelope("OK", it->second);
            long long amount = 0;
            // stoll throws on empty, non-numeric or out-of-range text; the request is then refused
            // before a balance entry is touched.
            try {
                amount = std::stoll(get("amount"));
            } catch (...) {
                return envelope("INVALID");
            }
            long long& balance = balances[get("user_id")];
            if (tag == "TAKE_FEE") {
                // A fee equal to the balance is accepted and leaves 0. Refusals return before the
                // booking is stored, so the same request can succeed later, once the user has
                // coins.
                if (balance < amount) return envelope("LOW_BALANCE");
                balance -= amount;
            } else if (tag == "REFUND") {
                // A refund needs a booked fee of the same match and user.
                if (!booked.count(
                        std::make_tuple(get("match_id"), get("user_id"), std::string("TAKE_FEE"))))
                    return envelope("NO_FEE");
                balance += amount;
            } else {
                balance += amount;
            }
            nlohmann::json data{{"coin", std::to_string(balance)}};
            booked[id] = data;
            return envelope("OK", data);
        }
        if (tag == "MATCH_RECORD") {
            records.insert(get("match_id"));
            return envelope("OK");
        }
        return envelope("INVALID");
    }

    // State of one connection. The pending handlers share ownership of it, so it lives until the
    // last of them ends without starting another operation.
    struct Exchange {
        explicit Exchange(tcp::socket s) : stream(std::move(s)) {}
        beast::tcp_stream stream;
        // Kept across requests because a read may already have taken in bytes of the next one.
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        http::response<http::string_body> response;
    };

    void accept() {
        acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec) return;
            {
                std::lock_guard lock(mutex);
                ++connections;
            }
            // serve only starts an asynchronous read and returns, so the next accept is queued at
            // once and connections are served side by side.
            serve(std::make_shared<Exchange>(std::move(socket)));
            accept();
        });
    }

    // Requests one after another on a connection for as long as the client keeps it alive.
    void serve(std::shared_ptr<Exchange> ex) {
        // Clears the previous request's headers and body before the message is reused.
        ex->request = {};
        // Set anew for each request; a client that stays idle for 30 seconds fails the read, which
        // ends the connection.
        ex->stream.expires_after(std::chrono::seconds(30));
        http::async_read(
            ex->stream, ex->buffer, ex->request, [this, ex](beast::error_code ec, std::size_t) {
                if (ec) return;
                bool drop;
                std::function<void(const FormFields&)> seen;
                {
                    std::lock_guard lock(mutex);
                    drop = unreachable;
                    // Copied out so the callback runs without the mutex and may itself call
                    // methods such as balance() or setUnreachable(). As the unreachable switch is
                    // read here too, a change made by the callback takes effect from the next
                    // request.
                    seen = on_request;
                }
                // Leaves before the callback and the log, so such a request does not show up in
                // requests().
                if (drop) {
                    beast::error_code ignored;
                    ex->stream.socket().close(ignored);
                    return;
                }
                FormFields fields = parseForm(ex->request.body());
                if (seen) seen(fields);
                auto body = answer(fields);
                // The HTTP status is 200 for refusals too; the outcome is in the "status" field of
                // the body.
                ex->response = http::response<http::string_body>(http::status::ok, 11);
                ex->response.set(http::field::content_type, "application/json");
                ex->response.keep_alive(ex->request.keep_alive());
                ex->response.body() = body.dump();
                // Sets the content length from the body, so it must follow the body's assignment.
                ex->response.prepare_payload();
                http::async_write(
                    ex->stream, ex->response, [this, ex](beast::error_code ec, std::size_t) {
                        bool drop;
                        {
                            std::lock_guard lock(mutex);
                            drop = drop_kept_alive;
                        }
                        // Loops back for the next request only if the reply promised to stay open
                        // and the drop switch is off; otherwise the sending side is shut down, and
                        // the socket closes when this handler releases the exchange.
                        if (!ec && ex->response.keep_alive() && !drop) return serve(ex);
                        beast::error_code ignored;
                        ex->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                    });
            });
    }
};

FakeApiServer::FakeApiServer(std::string server_key, unsigned short port,
                             const std::string& address)
    : impl_(std::make_unique<Impl>()), server_key_(std::move(server_key)) {
    // Copies from the member, since the parameter has already been moved from.
    impl_->key = server_key_;
    tcp::endpoint endpoint(net::ip::make_address(address), port);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.set_option(net::socket_base::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen(net::socket_base::max_listen_connections);
    // Queued before the thread starts, because run() returns at once when the context has no work.
    impl_->accept();
    impl_->thread = std::thread([this] { impl_->io.run(); });
}

FakeApiServer::~FakeApiServer() {
    // stop() makes run() return without waiting for open connections; without it the join would
    // wait on the pending accept.
    impl_->io.stop();
    impl_->thread.join();
}

std::string FakeApiServer::baseUrl() const {
    // Asks the socket for its port, because port 0 lets the system choose a free one at bind.
    auto endpoint = impl_->acceptor.local_endpoint();
    return "http://" + endpoint.address().to_string() + ":" + std::to_string(endpoint.port()) +
           "/app/v2.7/";
}

// Adding a known token or user again replaces the account and resets the balance to its coin
// value.
void FakeApiServer::addUser(const std::string& token, const Account& account) {
    std::lock_guard lock(impl_->mutex);
    impl_->users_by_token[token] = account;
    impl_->balances[account.user_id] = account.coin;
}

// An unknown user reads as 0, without an entry being created.
long long FakeApiServer::balance(const std::string& user_id) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->balances.find(user_id);
    return it == impl_->balances.end() ? 0 : it->second;
}

std::vector<FormFields> FakeApiServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

std::vector<FormFields> FakeApiServer::requests(const std::string& tag) const {
    std::vector<FormFields> out;
    // Goes through the other overload, which locks and copies the log; taking the mutex here as
    // well would deadlock, as it is not recursive.
    for (auto& r : requests())
        if (r.count("TAG") && r.at("TAG") == tag) out.push_back(r);
    return out;
}

void FakeApiServer::onRequest(std::function<void(const FormFields&)> seen) {
    std::lock_guard lock(impl_->mutex);
    impl_->on_request = std::move(seen);
}

void FakeApiServer::setUnreachable(bool unreachable) {
    std::lock_guard lock(impl_->mutex);
    impl_->unreachable = unreachable;
}

void FakeApiServer::dropKeptAliveConnections(bool drop) {
    std::lock_guard lock(impl_->mutex);
    impl_->drop_kept_alive = drop;
}

std::size_t FakeApiServer::connectionsAccepted() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

void FakeApiServer::acceptAnyToken(bool any) {
    std::lock_guard lock(impl_->mutex);
    impl_->any_token = any;
}

}  // namespace kelvora::room::testing
