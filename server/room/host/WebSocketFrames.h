// WebSocketFrames: the server's side of RFC 6455 framing without any networking, so the host
// can read many frames from one large read and queue many frames for one write. It parses
// masked client frames in place, assembles fragmented messages, checks text is UTF-8, and
// encodes the unmasked frames a server sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvora::room::websocket {

enum class Opcode : std::uint8_t {
    Continuation = 0,
    Text = 1,
    Binary = 2,
    Close = 8,
    Ping = 9,
    Pong = 10,
};

// Close codes the reader reports for a broken peer.
constexpr int kProtocolError = 1002;
constexpr int kBadPayload = 1007;  // text that is not UTF-8
constexpr int kTooBig = 1009;

// Appends one complete server frame (FIN set, unmasked).
void appendFrame(std::string& out, Opcode opcode, std::string_view payload);
// A close frame carrying `code` (no reason text).
void appendClose(std::string& out, int code);

bool isValidUtf8(std::string_view text);

// Sec-WebSocket-Accept for a handshake's Sec-WebSocket-Key.
std::string acceptKey(std::string_view client_key);

// Pulls events out of the bytes a client sent. One reader per connection: it keeps the
// fragments of a message until its last frame arrives.
class MessageReader {
  public:
    struct Event {
        enum Kind { NeedMore, Fragment, Text, Binary, Ping, Pong, Close, Fail } kind = NeedMore;
        std::string_view payload;  // valid until the next call
        int code = 0;              // Close: the peer's code (1005 if none); Fail: ours to send
    };

    explicit MessageReader(std::size_t max_message) : max_message_(max_message) {}

    // Takes the next frame from the front of `data` (unmasking it in place) and sets `used` to
    // the bytes it took; NeedMore takes nothing. After Fail the connection must be closed.
    Event next(char* data, std::size_t size, std::size_t& used);

  private:
    std::size_t max_message_;
    std::string message_;  // fragments so far
    bool in_message_ = false;
    bool message_binary_ = false;
};

}  // namespace kelvora::room::websocket
