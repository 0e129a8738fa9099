/*
 * Encodes and decodes WebSocket frames in caller-owned buffers and does no I/O. Outgoing frames
 * are appended to a string, so several can be queued back to back. Incoming bytes go through
 * MessageReader::next, which yields at most one frame per call; the caller drops `used` bytes and
 * calls again until NeedMore. Between calls the reader keeps the fragments of an unfinished
 * message and its kind, so the frames of one connection must reach the same reader in order.
 */
#include "host/WebSocketFrames.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstring>

namespace kelvora::room::websocket {

// The length takes one of three forms, big-endian when extended: 5 bytes give a 2-byte header,
// while 300 bytes give 126, 1, 44 because 300 is 1 * 256 + 44.
void appendFrame(std::string& out, Opcode opcode, std::string_view payload) {
    char header[10];
    std::size_t n = 2;
    header[0] = static_cast<char>(0x80 | static_cast<unsigned>(opcode));
    std::uint64_t size = payload.size();
    if (size < 126) {
        header[1] = static_cast<char>(size);
    } else if (size <= 0xFFFF) {
        header[1] = 126;
        header[2] = static_cast<char>(size >> 8);
        header[3] = static_cast<char>(size);
        n = 4;
    } else {
        header[1] = 127;
        for (int i = 0; i < 8; ++i) header[2 + i] = static_cast<char>(size >> (56 - 8 * i));
        n = 10;
    }
    out.append(header, n);
    out.append(payload);
}

// The code goes out high byte first: 1000 is 0x03E8, so the body is 03 E8.
void appendClose(std::string& out, int code) {
    const char body[2] = {static_cast<char>(code >> 8), static_cast<char>(code)};
    appendFrame(out, Opcode::Close, std::string_view(body, 2));
}

// Decodes no code points, only checks byte ranges. For E2 82 AC the lead asks for two more bytes,
// both are in range, and p moves on by 3. Empty text is valid.
bool isValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // Chat is mostly ASCII: skip it eight bytes at a time.
        if (end - p >= 8) {
            std::uint64_t chunk;
            // memcpy because p may be unaligned. The mask tests the top bit of each byte, so byte
            // order does not matter.
            std::memcpy(&chunk, p, 8);
            if ((chunk & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more;
        // Only the first continuation byte has a range that depends on the lead; later ones need
        // just the 10xxxxxx pattern.
        unsigned lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0) lo = 0xA0;  // no overlong forms
            if (c == 0xED) hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid, and this test must precede the
        // reads of p[1] and beyond.
        if (end - p <= more) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (int i = 2; i <= more; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += more + 1;
    }
    return true;
}

std::string acceptKey(std::string_view client_key) {
    static constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    std::string joined(client_key);
    joined += kGuid;
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest);
    // Base64 of the 20-byte digest is 28 characters; the extra byte holds the NUL that
    // EVP_EncodeBlock writes but leaves out of its return value.
    unsigned char encoded[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
    int n = EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
    return std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(n));
}

MessageReader::Event MessageReader::next(char* data, std::size_t size, std::size_t& used) {
    using E = Event;
    used = 0;
    auto fail = [](int code) { return E{E::Fail, {}, code}; };
    if (size < 2) return E{};
    auto b0 = static_cast<unsigned char>(data[0]);
    auto b1 = static_cast<unsigned char>(data[1]);
    bool fin = b0 & 0x80;
    auto opcode = static_cast<Opcode>(b0 & 0x0F);
    if (b0 & 0x70) return fail(kProtocolError);     // no extension was agreed
    if (!(b1 & 0x80)) return fail(kProtocolError);  // clients must mask
    bool control = static_cast<unsigned>(opcode) >= 8;
    switch (opcode) {
        case Opcode::Continuation:
        case Opcode::Text:
        case Opcode::Binary:
        case Opcode::Close:
        case Opcode::Ping:
        case Opcode::Pong:
            break;
        default:
            return fail(kProtocolError);
    }
    std::uint64_t length = b1 & 0x7F;
    std::size_t header = 2;
    // Also keeps control frames out of the extended lengths below, since the markers 126 and 127
    // exceed 125.
    if (control && (!fin || length > 125)) return fail(kProtocolError);
    if (length == 126) {
        if (size < 4) return E{};
        length = (static_cast<std::uint64_t>(static_cast<unsigned char>(data[2])) << 8) |
                 static_cast<unsigned char>(data[3]);
        header = 4;
    } else if (length == 127) {
        if (size < 10) return E{};
        length = 0;
        for (int i = 0; i < 8; ++i)
            length = (length << 8) | static_cast<unsigned char>(data[2 + i]);
        header = 10;
    }
    // Refused on the header, before its payload is buffered.
    if (!control && (length > max_message_ || message_.size() + length > max_message_))
        return fail(kTooBig);
    // Unmasking waits for the whole frame. A NeedMore leaves the bytes untouched, so the same
    // frame can be offered again with more data and is still XORed just once.
    if (size < header + 4 || size - header - 4 < length) return E{};
    const char* mask = data + header;
    char* payload = data + header + 4;
    for (std::size_t i = 0; i < length; ++i) payload[i] ^= mask[i & 3];
    used = header + 4 + static_cast<std::size_t>(length);
    std::string_view body(payload, static_cast<std::size_t>(length));

    // Control frames may arrive between the fragments of a message, so they return here without
    // touching the assembly state.
    if (control) {
        if (opcode == Opcode::Ping) return E{E::Ping, body, 0};
        if (opcode == Opcode::Pong) return E{E::Pong, body, 0};
        if (body.size() == 1) return fail(kProtocolError);
        if (body.empty()) return E{E::Close, {}, 1005};
        int code = (static_cast<unsigned char>(body[0]) << 8) | static_cast<unsigned char>(body[1]);
        // 1004, 1005, 1006 and 1015 are left out because they must not appear in a close frame.
        bool known = (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) ||
                     (code >= 3000 && code <= 4999);
        if (!known) return fail(kProtocolError);
        if (!isValidUtf8(body.substr(2))) return fail(kBadPayload);
        return E{E::Close, {}, code};
    }
    if (opcode == Opcode::Continuation) {
        if (!in_message_) return fail(kProtocolError);
        message_.append(body);
        if (!fin) return E{E::Fragment, {}, 0};
        in_message_ = false;
        body = message_;
    } else {
        if (in_message_) return fail(kProtocolError);  // a new message inside a fragmented one
        // Continuation frames do not repeat the kind, so it is remembered from the first frame.
        message_binary_ = opcode == Opcode::Binary;
        if (!fin) {
            in_message_ = true;
            // Copied because body points into the caller's buffer, which may be reused before the
            // next fragment comes.
            message_.assign(body);
            return E{E::Fragment, {}, 0};
        }
        message_.clear();  // a single-frame message is read in place
    }
    if (message_binary_) return E{E::Binary, body, 0};
    // Text is checked only when complete, since a character may be split across two fragments.
    if (!isValidUtf8(body)) return fail(kBadPayload);
    return E{E::Text, body, 0};
}

}  // namespace kelvora::room::websocket
