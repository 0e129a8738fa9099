// The room host's one failure reporter for socket, timer and HTTP operations: the endings a
// server meets all day pass quietly, everything else gets a line in the log.
#pragma once

#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/websocket/error.hpp>
#include <iostream>
#include <string_view>

namespace kelvora::room {

// A cancelled operation (a timer cancelled, a socket closed by us), a peer that closed or
// vanished, or a phone gone silent past the idle timeout: the normal ends of a connection.
inline bool isExpectedEnding(const boost::beast::error_code& ec) {
    namespace net = boost::asio;
    namespace beast = boost::beast;
    return ec == net::error::operation_aborted || ec == beast::websocket::error::closed ||
           ec == net::error::eof || ec == beast::http::error::end_of_stream ||
           ec == net::error::connection_reset || ec == net::error::broken_pipe ||
           ec == net::error::not_connected || ec == beast::error::timeout;
}

// Reports a failed operation `what` unless it is an expected ending. Used as Beast's examples
// do: `if (ec) return fail(ec, "read");`.
inline void fail(const boost::beast::error_code& ec, std::string_view what) {
    if (!ec || isExpectedEnding(ec)) return;
    std::cerr << "kelvora-room: " << what << ": " << ec.message() << '\n';
}

}  // namespace kelvora::room
