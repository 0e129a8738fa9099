// WebSocketConnection: one client's WebSocket on a ClientStream, and ClientLoop, what the
// connections of one event loop share. Each read takes whatever frames have arrived (a short
// read leaves the reactor waiting on the socket rather than asking it again); every frame
// queued for a connection during a loop turn leaves in one write at the end of the turn (and
// the writes of all the turn's connections in one system call where io_uring can be had);
// idle, half-closed and stuck sockets are found by one sweep a second instead of a timer per
// socket.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Connection.h"
#include "core/RoomServerSettings.h"
#include "host/ClientStream.h"
#include "host/SendRing.h"
#include "host/WebSocketFrames.h"

namespace kelvora::room {

class WebSocketConnection;

class ClientLoop {
  public:
    // System calls and frames since the start, for the log. Written by the loop's own thread
    // only; any thread may read them.
    struct Counter {
        std::atomic<std::uint64_t> value{0};
        void bump(std::uint64_t by = 1) {
            value.store(value.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
        }
        std::uint64_t get() const { return value.load(std::memory_order_relaxed); }
    };
    struct Counters {
        Counter reads, writes, messages_in, frames_out;
        Counter write_calls;  // system calls the writes took
    };

    // `handler` takes the events of every connection on this loop.
    ClientLoop(boost::asio::io_context& io, const RoomServerSettings& settings,
               ConnectionHandler& handler);
    ~ClientLoop();
    ClientLoop(const ClientLoop&) = delete;
    ClientLoop& operator=(const ClientLoop&) = delete;

    // The client loops of this process by index, for connections moving between them (set
    // once, before any client arrives; a single loop needs none).
    void link(std::shared_ptr<const std::vector<ClientLoop*>> loops) { loops_ = std::move(loops); }

    // Takes an accepted socket: the WebSocket handshake, then the connection's events.
    void adopt(ClientStream stream, std::uint64_t id);
    const Counters& counters() const { return counters_; }
    const RoomServerSettings& settings() const { return settings_; }

  private:
    friend class WebSocketConnection;
    struct Arrival;
    // On this loop's thread: a connection another loop gave up.
    void arrive(std::shared_ptr<Arrival> arrival);
    void wantsFlush(std::shared_ptr<WebSocketConnection> connection);
    void flushAll();
    // The flushing_ connections' writes through the ring.
    void sendTogether();
    void sweep();

    boost::asio::io_context& io_;
    const RoomServerSettings& settings_;
    ConnectionHandler& handler_;
    std::shared_ptr<const std::vector<ClientLoop*>> loops_;
    std::vector<std::shared_ptr<WebSocketConnection>> dirty_, flushing_;
    std::unique_ptr<SendRing> ring_;  // null, or not open: one write call per socket
    bool ring_tried_ = false;
    bool flush_posted_ = false;
    std::vector<std::weak_ptr<WebSocketConnection>> live_;
    boost::asio::steady_timer sweep_timer_;
    Counters counters_;
};

class WebSocketConnection : public Connection,
                            public std::enable_shared_from_this<WebSocketConnection> {
  public:
    using Clock = std::chrono::steady_clock;

    WebSocketConnection(ClientLoop& loop, ClientStream stream, ConnectionHandler& handler,
                        std::uint64_t id);

    void start();
    std::uint64_t id() const override { return id_; }
    void sendText(SharedText text) override;
    void sendBinary(SharedText bytes) override;
    void close(int code) override;
    void moveTo(std::size_t loop, std::function<void(Connection&)> arrived) override;

    // Driven by the loop: write what is queued; check the time limits.
    void flush();
    // Or: the loop writes it. Takes what is queued for a plain socket's write; false when
    // there is none to make here (nothing queued, a write out, or TLS: flush() writes it).
    bool takeForWrite();
    const std::string& toWrite() const { return sending_; }
    int descriptor() { return stream_.descriptor(); }
    // What the loop's write took: bytes, or a negative errno.
    void written(long result);
    void tick(Clock::time_point now);

  private:
    friend class ClientLoop;
    enum class State { Handshake, Open };

    void waitForInput();
    void onRead(const boost::system::error_code& ec, std::size_t size);
    // Handles the first `total` bytes of in_, then reads on (or moves on).
    void consume(std::size_t total);
    // Gives the socket and what is pending to the loop moved to, once no write is out.
    void completeMove();
    void resumeMoved(ClientLoop::Arrival& arrival);
    void writeSending();
    void onWritten(const boost::system::error_code& ec, std::size_t size);
    std::size_t process(char* data, std::size_t size);
    std::size_t handshake(const char* data, std::size_t size);
    std::size_t frames(char* data, std::size_t size);
    // Queues a frame even after the core was told the connection closed (close replies).
    void queue(websocket::Opcode opcode, std::string_view payload);
    void queueData(websocket::Opcode opcode, const SharedText& payload);
    void requestFlush();
    // Sends a close frame with `code`, then closes the socket once it is written.
    void closeAfter(int code);
    void closeSocket();
    void finish();

    ClientLoop& loop_;
    ClientStream stream_;
    ConnectionHandler& handler_;
    std::uint64_t id_;
    websocket::MessageReader reader_;
    State state_ = State::Handshake;
    std::vector<char> in_;  // read into; the first in_used_ bytes: an incomplete frame
    std::size_t in_used_ = 0;
    std::string out_;      // frames queued since the last write began
    std::string sending_;  // frames of the write in flight, from sent_ on not yet taken
    std::size_t sent_ = 0;
    Clock::time_point started_at_, last_input_, close_sent_at_;
    bool flush_queued_ = false, writing_ = false;
    bool open_reported_ = false, finished_ = false;
    bool close_sent_ = false, close_after_flush_ = false, ping_sent_ = false;
    bool draining_ = false;  // our side shut down after the close frame
    bool moving_ = false, moved_ = false;
    bool consuming_ = false;  // handling the frames of one read
    std::size_t move_to_ = 0;
    std::function<void(Connection&)> arrived_;
};

}  // namespace kelvora::room
