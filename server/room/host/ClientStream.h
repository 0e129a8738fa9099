// ClientStream: the one byte stream under a client's WebSocket. The host reads and writes
// through these few calls only (asynchronous read-some and write-some, half-close, close),
// the calls every asio stream offers. The stream is plain TCP or TLS, chosen when the socket
// is accepted; a TLS stream runs its handshake before its first read.
#pragma once

#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <cstddef>
#include <memory>
#include <utility>

namespace kelvora::room {

class ClientStream {
  public:
    using Socket = boost::asio::basic_stream_socket<boost::asio::ip::tcp,
                                                    boost::asio::io_context::executor_type>;
    using TlsStream = boost::asio::ssl::stream<Socket>;

    explicit ClientStream(Socket socket) : socket_(std::move(socket)) {
        boost::system::error_code ec;
        socket_.set_option(boost::asio::ip::tcp::no_delay(true), ec);
        socket_.non_blocking(true, ec);  // writeNow() never waits
    }
    // TLS with the certificate and key of `tls` (the server's).
    ClientStream(Socket socket, boost::asio::ssl::context& tls)
        : socket_(socket.get_executor()),
          tls_(std::make_unique<TlsStream>(std::move(socket), tls)) {
        boost::system::error_code ec;
        tls_->next_layer().set_option(boost::asio::ip::tcp::no_delay(true), ec);
    }

    bool isTls() const { return tls_ != nullptr; }

    // The asio stream calls: a read completes with what one read returned, a write with what
    // one write took. A short read tells the reactor the socket is empty, so the next read
    // waits for the socket instead of asking it again.
    template <typename Handler>
    void asyncReadSome(char* data, std::size_t size, Handler&& handler) {
        if (!tls_) {
            socket_.async_read_some(boost::asio::buffer(data, size),
                                    std::forward<Handler>(handler));
        } else if (handshaken_) {
            tls_->async_read_some(boost::asio::buffer(data, size), std::forward<Handler>(handler));
        } else {
            // The client speaks first, so the handshake fits before the first read.
            tls_->async_handshake(boost::asio::ssl::stream_base::server,
                                  [this, data, size, handler = std::forward<Handler>(handler)](
                                      const boost::system::error_code& ec) mutable {
                                      if (ec) return handler(ec, std::size_t{0});
                                      handshaken_ = true;
                                      tls_->async_read_some(boost::asio::buffer(data, size),
                                                            std::move(handler));
                                  });
        }
    }
    template <typename Handler>
    void asyncWriteSome(const char* data, std::size_t size, Handler&& handler) {
        if (tls_)
            tls_->async_write_some(boost::asio::buffer(data, size), std::forward<Handler>(handler));
        else
            socket_.async_write_some(boost::asio::buffer(data, size),
                                     std::forward<Handler>(handler));
    }

    // Plain TCP only: one write at once of what the socket takes now (would_block: nothing).
    std::size_t writeNow(const char* data, std::size_t size, boost::system::error_code& ec) {
        return socket_.write_some(boost::asio::buffer(data, size), ec);
    }

    // Plain TCP only: the socket's descriptor, for writes the loop makes itself.
    int descriptor() { return socket_.native_handle(); }

    void shutdownSend() {
        boost::system::error_code ec;
        lowest().shutdown(Socket::shutdown_send, ec);
    }
    bool isOpen() const { return tls_ ? tls_->next_layer().is_open() : socket_.is_open(); }
    void close() {
        boost::system::error_code ec;
        lowest().close(ec);
    }

    // Gives up a plain socket, open or not, for another event loop to take: its descriptor
    // (-1 when closed) and protocol. Nothing may be waiting on it.
    int release(boost::asio::ip::tcp& protocol) {
        boost::system::error_code ec;
        if (tls_ || !socket_.is_open()) return -1;
        auto endpoint = socket_.local_endpoint(ec);
        protocol = ec ? boost::asio::ip::tcp::v4() : endpoint.protocol();
        int fd = socket_.release(ec);
        return ec ? -1 : fd;
    }
    // The other loop's side of release().
    static ClientStream adopt(boost::asio::io_context& io, int fd, boost::asio::ip::tcp protocol) {
        Socket socket(io.get_executor());
        boost::system::error_code ec;
        if (fd >= 0) socket.assign(protocol, fd, ec);
        if (ec) ::close(fd);
        return ClientStream(std::move(socket));
    }

  private:
    Socket& lowest() { return tls_ ? tls_->next_layer() : socket_; }

    Socket socket_;  // the plain stream (unused, closed, under TLS)
    std::unique_ptr<TlsStream> tls_;
    bool handshaken_ = false;
};

}  // namespace kelvora::room
