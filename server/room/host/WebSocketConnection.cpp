#include "host/WebSocketConnection.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "host/Failure.h"

namespace kelvora::room {
namespace net = boost::asio;
using websocket::Opcode;

namespace {

// What one read may take: a dozen chat frames. A read that fills it is followed by
// another at once; the buffer grows only to hold a frame larger than this.
constexpr std::size_t kReadChunk = 1024;
constexpr std::size_t kMaxHandshake = 8 * 1024;
constexpr std::size_t kKeptOutputCapacity = 16 * 1024;
constexpr auto kHandshakeTimeout = std::chrono::seconds(10);
constexpr auto kCloseTimeout = std::chrono::seconds(5);
constexpr auto kSweepEvery = std::chrono::seconds(1);

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Whether a comma-separated header value lists `token`.
bool listsToken(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        auto comma = value.find(',');
        if (equalsNoCase(trim(value.substr(0, comma)), token)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

// The 101 answer to a WebSocket upgrade request, or an empty string for anything else.
std::string upgradeAnswer(std::string_view request, bool& wrong_version) {
    wrong_version = false;
    auto line_end = request.find("\r\n");
    std::string_view line = request.substr(0, line_end);
    if (line.rfind("GET ", 0) != 0 || line.size() < 14 ||
        line.substr(line.size() - 9) != " HTTP/1.1")
        return {};
    bool upgrade = false, connection = false;
    std::string_view key, version;
    request.remove_prefix(line_end + 2);
    while (!request.empty()) {
        auto end = request.find("\r\n");
        std::string_view header = request.substr(0, end);
        request.remove_prefix(end == std::string_view::npos ? request.size() : end + 2);
        auto colon = header.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = trim(header.substr(0, colon));
        std::string_view value = trim(header.substr(colon + 1));
        if (equalsNoCase(name, "upgrade"))
            upgrade = listsToken(value, "websocket");
        else if (equalsNoCase(name, "connection"))
            connection = listsToken(value, "upgrade");
        else if (equalsNoCase(name, "sec-websocket-key"))
            key = value;
        else if (equalsNoCase(name, "sec-websocket-version"))
            version = value;
    }
    if (!upgrade || !connection || key.empty()) return {};
    if (version != "13") {
        wrong_version = true;
        return {};
    }
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " +
           websocket::acceptKey(key) + "\r\n\r\n";
}

}  // namespace

// What travels with a connection from one loop to another.
struct ClientLoop::Arrival {
    std::uint64_t id = 0;
    int fd = -1;  // -1: the socket closed on the way
    net::ip::tcp protocol = net::ip::tcp::v4();
    websocket::MessageReader reader{0};
    std::string input;   // read, not yet handled
    std::string output;  // queued, not yet written
    WebSocketConnection::Clock::time_point last_input{};
    bool ping_sent = false;
    std::function<void(Connection&)> arrived;
};

ClientLoop::ClientLoop(net::io_context& io, const RoomServerSettings& settings,
                       ConnectionHandler& handler)
    : io_(io), settings_(settings), handler_(handler), sweep_timer_(io) {
    sweep();
}

ClientLoop::~ClientLoop() = default;

void ClientLoop::adopt(ClientStream stream, std::uint64_t id) {
    auto connection = std::make_shared<WebSocketConnection>(*this, std::move(stream), handler_, id);
    live_.push_back(connection);
    connection->start();
}

void ClientLoop::arrive(std::shared_ptr<Arrival> arrival) {
    auto connection = std::make_shared<WebSocketConnection>(
        *this, ClientStream::adopt(io_, arrival->fd, arrival->protocol), handler_, arrival->id);
    live_.push_back(connection);
    connection->resumeMoved(*arrival);
}

void ClientLoop::wantsFlush(std::shared_ptr<WebSocketConnection> connection) {
    dirty_.push_back(std::move(connection));
    if (flush_posted_) return;
    flush_posted_ = true;
    // Runs after the completions already queued: everything this turn produced goes together.
    net::post(io_, [this] { flushAll(); });
}

void ClientLoop::flushAll() {
    flush_posted_ = false;
    std::swap(dirty_, flushing_);
    if (!ring_tried_) {
        // Made here, on the loop's own thread, the one that submits.
        ring_tried_ = true;
        if (settings_.batched_sends) ring_ = std::make_unique<SendRing>();
    }
    if (ring_ && ring_->open() && flushing_.size() > 1) {
        sendTogether();
    } else {
        for (auto& connection : flushing_) connection->flush();
    }
    flushing_.clear();
}

void ClientLoop::sendTogether() {
    auto done = [this](std::uint64_t index, long result) { flushing_[index]->written(result); };
    std::uint64_t calls = ring_->calls();
    for (std::size_t i = 0; i < flushing_.size(); ++i) {
        auto& connection = *flushing_[i];
        if (ring_->full()) ring_->submit(done);
        // TLS, nothing to write, or the ring gave out (it writes what it held itself): the
        // connection writes on its own.
        if (!ring_->open() || !connection.takeForWrite()) {
            connection.flush();
            continue;
        }
        const std::string& bytes = connection.toWrite();
        ring_->add(connection.descriptor(), bytes.data(), bytes.size(), i);
    }
    ring_->submit(done);
    counters_.write_calls.bump(ring_->calls() - calls);
}

void ClientLoop::sweep() {
    auto now = WebSocketConnection::Clock::now();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < live_.size(); ++i) {
        auto connection = live_[i].lock();
        if (!connection) continue;
        connection->tick(now);
        live_[kept++] = std::move(live_[i]);
    }
    live_.resize(kept);
    sweep_timer_.expires_after(kSweepEvery);
    sweep_timer_.async_wait([this](boost::system::error_code ec) {
        if (!ec) sweep();
    });
}

WebSocketConnection::WebSocketConnection(ClientLoop& loop, ClientStream stream,
                                         ConnectionHandler& handler, std::uint64_t id)
    : loop_(loop),
      stream_(std::move(stream)),
      handler_(handler),
      id_(id),
      reader_(loop.settings().max_frame_bytes) {}

void WebSocketConnection::start() {
    started_at_ = last_input_ = Clock::now();
    waitForInput();
}

void WebSocketConnection::waitForInput() {
    if (in_.size() - in_used_ < kReadChunk / 2) in_.resize(in_used_ + kReadChunk);
    stream_.asyncReadSome(in_.data() + in_used_, in_.size() - in_used_,
                          [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
                              self->onRead(ec, n);
                          });
}

void WebSocketConnection::onRead(const boost::system::error_code& ec, std::size_t n) {
    if (moved_) return;  // the socket went to another loop
    if (ec) {
        // Aborted: the socket was closed, perhaps from inside the core, which hears of it here.
        fail(ec, "read");
        finish();  // the peer is gone (end of stream or reset), or we closed the socket
        return closeSocket();
    }
    loop_.counters_.reads.bump();
    last_input_ = Clock::now();
    ping_sent_ = false;
    if (draining_) return waitForInput();  // our side is closed: only the peer's end matters
    consume(in_used_ + n);
}

void WebSocketConnection::consume(std::size_t total) {
    consuming_ = true;
    std::size_t used = process(in_.data(), total);
    consuming_ = false;
    in_used_ = total - used;
    if (in_used_ && used) std::memmove(in_.data(), in_.data() + used, in_used_);
    if (moving_) return completeMove();
    if (!stream_.isOpen()) return finish();
    if (in_used_ == 0 && in_.size() > kReadChunk) std::vector<char>(kReadChunk).swap(in_);
    waitForInput();
}

void WebSocketConnection::moveTo(std::size_t loop, std::function<void(Connection&)> arrived) {
    // Done once the frame in hand is handled (consume() stops before the next one).
    moving_ = true;
    move_to_ = loop;
    arrived_ = std::move(arrived);
    // Asked outside a frame (an answer that came later, such as the cluster's): go now.
    if (!consuming_)
        net::post(loop_.io_, [self = shared_from_this()] {
            if (!self->moved_) self->completeMove();
        });
}

void WebSocketConnection::completeMove() {
    if (writing_ || moved_) return;  // onWritten comes back here
    moved_ = true;
    auto arrival = std::make_shared<ClientLoop::Arrival>();
    arrival->id = id_;
    arrival->reader = std::move(reader_);
    arrival->input.assign(in_.data(), in_used_);
    arrival->output = sending_.substr(sent_) + out_;
    arrival->last_input = last_input_;
    arrival->ping_sent = ping_sent_;
    arrival->arrived = std::move(arrived_);
    arrival->fd = stream_.release(arrival->protocol);
    closeSocket();  // a TLS stream cannot move: it arrives closed
    ClientLoop& there = *loop_.loops_->at(move_to_);
    net::post(there.io_, [&there, arrival] { there.arrive(arrival); });
}

void WebSocketConnection::resumeMoved(ClientLoop::Arrival& arrival) {
    state_ = State::Open;
    open_reported_ = true;
    started_at_ = Clock::now();
    last_input_ = arrival.last_input;
    ping_sent_ = arrival.ping_sent;
    reader_ = std::move(arrival.reader);
    out_ = std::move(arrival.output);
    in_.assign(arrival.input.begin(), arrival.input.end());
    if (in_.size() < kReadChunk) in_.resize(kReadChunk);
    arrival.arrived(*this);  // the core takes the connection and handles the moving request
    if (!out_.empty()) requestFlush();
    if (moving_) return completeMove();  // on again: the room moved on meanwhile
    if (!stream_.isOpen()) return finish();
    consume(arrival.input.size());
}

std::size_t WebSocketConnection::process(char* data, std::size_t size) {
    std::size_t used = 0;
    if (state_ == State::Handshake) {
        used = handshake(data, size);
        if (state_ == State::Handshake) return used;
    }
    return used + frames(data + used, size - used);
}

std::size_t WebSocketConnection::handshake(const char* data, std::size_t size) {
    std::string_view bytes(data, size);
    auto end = bytes.find("\r\n\r\n");
    if (end == std::string_view::npos) {
        if (size > kMaxHandshake) closeSocket();
        return 0;
    }
    bool wrong_version = false;
    std::string answer = upgradeAnswer(bytes.substr(0, end + 2), wrong_version);
    if (answer.empty()) {
        out_ += wrong_version ? "HTTP/1.1 426 Upgrade Required\r\nSec-WebSocket-Version: 13\r\n"
                              : "HTTP/1.1 400 Bad Request\r\n";
        out_ += "Connection: close\r\nContent-Length: 0\r\n\r\n";
        close_after_flush_ = true;
        close_sent_at_ = Clock::now();
        requestFlush();
        return size;
    }
    out_ += answer;
    state_ = State::Open;
    requestFlush();
    open_reported_ = true;
    handler_.onOpen(*this);
    return end + 4;
}

std::size_t WebSocketConnection::frames(char* data, std::size_t size) {
    using Event = websocket::MessageReader::Event;
    std::size_t pos = 0;
    while (pos < size && stream_.isOpen() && !close_after_flush_ && !moving_) {
        std::size_t used = 0;
        Event event = reader_.next(data + pos, size - pos, used);
        if (event.kind == Event::NeedMore) break;
        pos += used;
        switch (event.kind) {
            case Event::Text:
            case Event::Binary:
                loop_.counters_.messages_in.bump();
                // Once the core has asked to close, the rest is not its business.
                if (finished_ || close_sent_) break;
                if (event.kind == Event::Text)
                    handler_.onText(*this, std::string(event.payload));
                else
                    handler_.onBinary(*this, std::string(event.payload));
                break;
            case Event::Ping:
                queue(Opcode::Pong, event.payload);
                break;
            case Event::Close:
                if (close_sent_) {
                    // The answer to our close: the handshake is over.
                    finish();
                    closeSocket();
                    return pos;
                }
                finish();
                closeAfter(event.code == 1005 ? 1000 : event.code);
                return pos;
            case Event::Fail:
                finish();
                closeAfter(event.code);
                return pos;
            default:
                break;
        }
    }
    return pos;
}

void WebSocketConnection::queue(Opcode opcode, std::string_view payload) {
    if (!stream_.isOpen() || close_sent_) return;
    websocket::appendFrame(out_, opcode, payload);
    loop_.counters_.frames_out.bump();
    requestFlush();
}

void WebSocketConnection::queueData(Opcode opcode, const SharedText& payload) {
    if (finished_ || close_sent_ || state_ != State::Open || !stream_.isOpen()) return;
    if (out_.size() + sending_.size() - sent_ + payload->size() >
        loop_.settings().max_queue_bytes) {
        // A client that does not read loses its socket rather than our memory. The core hears
        // of it from the aborted read, never from inside its own send.
        closeSocket();
        return;
    }
    queue(opcode, *payload);
}

void WebSocketConnection::sendText(SharedText text) {
    queueData(Opcode::Text, text);
}

void WebSocketConnection::sendBinary(SharedText bytes) {
    queueData(Opcode::Binary, bytes);
}

void WebSocketConnection::close(int code) {
    if (finished_ || close_sent_ || !stream_.isOpen()) return;
    if (state_ != State::Open) return closeSocket();
    websocket::appendClose(out_, code);
    close_sent_ = true;
    close_sent_at_ = Clock::now();
    requestFlush();
}

void WebSocketConnection::closeAfter(int code) {
    if (!close_sent_ && state_ == State::Open) {
        websocket::appendClose(out_, code);
        close_sent_ = true;
    }
    close_sent_at_ = Clock::now();
    close_after_flush_ = true;
    requestFlush();
}

void WebSocketConnection::requestFlush() {
    if (flush_queued_ || writing_) return;  // a write in flight takes what is queued next
    flush_queued_ = true;
    loop_.wantsFlush(shared_from_this());
}

bool WebSocketConnection::takeForWrite() {
    if (stream_.isTls() || writing_ || out_.empty() || !stream_.isOpen()) return false;
    flush_queued_ = false;
    std::swap(out_, sending_);  // frames queued from now on wait for the next write
    sent_ = 0;
    writing_ = true;
    return true;
}

void WebSocketConnection::written(long result) {
    boost::system::error_code ec;
    if (result < 0 && result != -EAGAIN && result != -EWOULDBLOCK)
        ec.assign(static_cast<int>(-result), boost::system::system_category());
    onWritten(ec, result < 0 ? 0 : static_cast<std::size_t>(result));
}

void WebSocketConnection::flush() {
    flush_queued_ = false;
    if (writing_ || out_.empty() || !stream_.isOpen()) return;
    std::swap(out_, sending_);  // frames queued from now on wait for the next write
    sent_ = 0;
    if (stream_.isTls()) return writeSending();
    // Nearly every write is taken whole at once: write now, and wait on the socket only for
    // what it did not take.
    boost::system::error_code ec;
    loop_.counters_.write_calls.bump();
    std::size_t n = stream_.writeNow(sending_.data(), sending_.size(), ec);
    if (ec == net::error::would_block || ec == net::error::try_again) ec = {};
    writing_ = true;
    onWritten(ec, n);
}

void WebSocketConnection::writeSending() {
    writing_ = true;
    loop_.counters_.write_calls.bump();
    stream_.asyncWriteSome(sending_.data() + sent_, sending_.size() - sent_,
                           [self = shared_from_this()](boost::system::error_code ec,
                                                       std::size_t n) { self->onWritten(ec, n); });
}

void WebSocketConnection::onWritten(const boost::system::error_code& ec, std::size_t n) {
    writing_ = false;
    loop_.counters_.writes.bump();
    if (ec) {
        fail(ec, "write");
        closeSocket();
        if (moving_) completeMove();
        return;
    }
    sent_ += n;
    if (sent_ < sending_.size()) return writeSending();  // the peer reads slower than we write
    sending_.clear();
    sent_ = 0;
    if (sending_.capacity() > kKeptOutputCapacity) std::string().swap(sending_);
    if (moving_) return completeMove();
    if (!out_.empty()) return flush();  // queued while this write was out
    if (close_after_flush_ && !draining_) {
        // Half-close and read on to the peer's end of stream: closing with its bytes unread
        // would reset the connection and could lose the close frame just written.
        draining_ = true;
        stream_.shutdownSend();
    }
}

void WebSocketConnection::tick(Clock::time_point now) {
    if (!stream_.isOpen()) return;
    auto idle = loop_.settings().idle_timeout;
    if (close_after_flush_) {
        if (now - close_sent_at_ > kCloseTimeout) closeSocket();
    } else if (state_ == State::Handshake) {
        if (now - started_at_ > kHandshakeTimeout) closeSocket();
    } else if (close_sent_) {
        if (now - close_sent_at_ > kCloseTimeout) closeSocket();
    } else if (now - last_input_ > idle) {
        closeSocket();  // not even an answer to our ping
    } else if (now - last_input_ > idle / 2 && !ping_sent_) {
        ping_sent_ = true;
        queue(Opcode::Ping, {});
    }
}

void WebSocketConnection::closeSocket() {
    if (!stream_.isOpen()) return;
    stream_.close();  // a write in flight ends aborted and never touches sending_ again
    in_used_ = 0;
    std::string().swap(out_);
}

void WebSocketConnection::finish() {
    if (finished_) return;
    finished_ = true;
    if (open_reported_) handler_.onClosed(*this);
}

}  // namespace kelvora::room
