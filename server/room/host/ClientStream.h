// ClientStream: the one byte stream under a client's WebSocket. The host reads and writes
// through these few calls only: non-blocking reads and writes that report "would block", and
// waits for readiness, so a loop turn can drain a socket in as few calls as it takes and
// answer every frame of the turn with one write. Another transport (TLS) slots in by
// offering the same calls.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>

namespace kelvora::room {

class ClientStream {
  public:
    using Socket = boost::asio::basic_stream_socket<boost::asio::ip::tcp,
                                                    boost::asio::io_context::executor_type>;

    explicit ClientStream(Socket socket) : socket_(std::move(socket)) {
        boost::system::error_code ec;
        socket_.non_blocking(true, ec);
        socket_.set_option(boost::asio::ip::tcp::no_delay(true), ec);
    }

    // Bytes read (0 with `would_block` when nothing is there; 0 with an error at the end).
    std::size_t readSome(char* data, std::size_t size, boost::system::error_code& ec) {
        return socket_.read_some(boost::asio::buffer(data, size), ec);
    }
    std::size_t writeSome(const char* data, std::size_t size, boost::system::error_code& ec) {
        return socket_.write_some(boost::asio::buffer(data, size), ec);
    }
    static bool wouldBlock(const boost::system::error_code& ec) {
        return ec == boost::asio::error::would_block || ec == boost::asio::error::try_again;
    }

    // The handler runs once the stream has bytes (or an error) for readSome, or room for
    // writeSome; operation_aborted after close().
    template <typename Handler>
    void waitReadable(Handler&& handler) {
        socket_.async_wait(Socket::wait_read, std::forward<Handler>(handler));
    }
    template <typename Handler>
    void waitWritable(Handler&& handler) {
        socket_.async_wait(Socket::wait_write, std::forward<Handler>(handler));
    }

    void shutdownSend() {
        boost::system::error_code ec;
        socket_.shutdown(Socket::shutdown_send, ec);
    }
    bool isOpen() const { return socket_.is_open(); }
    void close() {
        boost::system::error_code ec;
        socket_.close(ec);
    }

  private:
    Socket socket_;
};

}  // namespace kelvora::room
