// WebSocketConnection: one client's WebSocket on a ClientStream, and ClientLoop, what the
// connections of one event loop share. A readable socket is drained with large reads until
// one comes back short; every frame queued for a connection during a loop turn leaves in one
// write at the end of the turn; idle, half-closed and stuck sockets are found by one sweep
// a second instead of a timer per socket.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Connection.h"
#include "core/RoomServerSettings.h"
#include "host/ClientStream.h"
#include "host/WebSocketFrames.h"

namespace kelvora::room {

class WebSocketConnection;

class ClientLoop {
  public:
    // System calls and frames since the start, for the log.
    struct Counters {
        std::uint64_t reads = 0, empty_reads = 0, writes = 0, messages_in = 0, frames_out = 0;
    };

    ClientLoop(boost::asio::io_context& io, const RoomServerSettings& settings);
    ~ClientLoop();
    ClientLoop(const ClientLoop&) = delete;
    ClientLoop& operator=(const ClientLoop&) = delete;

    // Takes an accepted socket: the WebSocket handshake, then the connection's events.
    void adopt(ClientStream stream, ConnectionHandler& handler, std::uint64_t id);
    const Counters& counters() const { return counters_; }
    const RoomServerSettings& settings() const { return settings_; }

  private:
    friend class WebSocketConnection;
    void wantsFlush(std::shared_ptr<WebSocketConnection> connection);
    void flushAll();
    void sweep();
    std::vector<char>& readBuffer() { return read_buffer_; }

    boost::asio::io_context& io_;
    const RoomServerSettings& settings_;
    std::vector<char> read_buffer_;
    std::vector<std::shared_ptr<WebSocketConnection>> dirty_, flushing_;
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

    // Driven by the loop: write what is queued; check the time limits.
    void flush();
    void tick(Clock::time_point now);

  private:
    enum class State { Handshake, Open };

    void waitForInput();
    void readAll();
    void consume(char* data, std::size_t size);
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
    std::string in_;   // the bytes of an incomplete handshake or frame
    std::string out_;  // frames queued, from out_sent_ on not yet written
    std::size_t out_sent_ = 0;
    Clock::time_point started_at_, last_input_, close_sent_at_;
    bool flush_queued_ = false, write_waiting_ = false;
    bool open_reported_ = false, finished_ = false;
    bool close_sent_ = false, close_after_flush_ = false, ping_sent_ = false;
    bool draining_ = false;  // our side shut down after the close frame
};

}  // namespace kelvora::room
