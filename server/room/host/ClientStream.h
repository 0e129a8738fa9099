// ClientStream: the one byte stream under a client's WebSocket. The host reads and writes
// through these few calls only (asynchronous read-some and write-some, half-close, close),
// the calls every asio stream offers: another transport (TLS) slots in by offering them too.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <utility>

namespace kelvora::room {

class ClientStream {
  public:
    using Socket = boost::asio::basic_stream_socket<boost::asio::ip::tcp,
                                                    boost::asio::io_context::executor_type>;

    explicit ClientStream(Socket socket) : socket_(std::move(socket)) {
        boost::system::error_code ec;
        socket_.set_option(boost::asio::ip::tcp::no_delay(true), ec);
    }

    // The asio stream calls: a read completes with what one read returned, a write with what
    // one write took. A short read tells the reactor the socket is empty, so the next read
    // waits for the socket instead of asking it again.
    template <typename Handler>
    void asyncReadSome(char* data, std::size_t size, Handler&& handler) {
        socket_.async_read_some(boost::asio::buffer(data, size), std::forward<Handler>(handler));
    }
    template <typename Handler>
    void asyncWriteSome(const char* data, std::size_t size, Handler&& handler) {
        socket_.async_write_some(boost::asio::buffer(data, size), std::forward<Handler>(handler));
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
