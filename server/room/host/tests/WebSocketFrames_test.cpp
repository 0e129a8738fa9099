/*
 * Exercises the WebSocket layer from both sides: reading client frames, writing server frames,
 * checking UTF-8 and answering the handshake key. clientFrame builds raw bytes by hand and readAll
 * feeds them to a MessageReader the way a connection would, keeping unread bytes between reads.
 * The reading tests compare the resulting event list, where a close or a failure appears as its
 * numeric code in text. The writing tests compare exact header bytes, so they do not depend on the
 * reader.
 */
#include "host/WebSocketFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvora::room::websocket {
namespace {

using Event = MessageReader::Event;

// A client frame: masked with a fixed key, the header built by hand from the RFC's layout.
std::string clientFrame(std::uint8_t first_byte, std::string_view payload, bool masked = true) {
    std::string out(1, static_cast<char>(first_byte));
    std::size_t n = payload.size();
    char mask_bit = masked ? static_cast<char>(0x80) : 0;
    // The shortest length form that fits is used: 5 goes straight into the second byte, 300
    // becomes the marker 126 followed by 0x01 0x2C, and 70000 becomes the marker 127 followed by
    // eight bytes, highest first.
    if (n < 126) {
        out += static_cast<char>(mask_bit | static_cast<char>(n));
    } else if (n <= 0xFFFF) {
        out += static_cast<char>(mask_bit | 126);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(n);
    } else {
        out += static_cast<char>(mask_bit | 127);
        for (int i = 7; i >= 0; --i) out += static_cast<char>(n >> (8 * i));
    }
    const char key[4] = {0x12, 0x34, 0x56, 0x78};
    if (masked) out.append(key, 4);
    // The four key bytes repeat along the payload, so byte 5 is combined with key[1].
    for (std::size_t i = 0; i < n; ++i) out += masked ? payload[i] ^ key[i & 3] : payload[i];
    return out;
}

// Every event of `bytes`, fed in pieces of `piece` bytes the way reads can split them.
std::vector<std::pair<Event::Kind, std::string>> readAll(std::string bytes, std::size_t piece,
                                                         std::size_t max = 8192) {
    MessageReader reader(max);
    std::vector<std::pair<Event::Kind, std::string>> events;
    std::string pending;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        pending += bytes.substr(at, piece);
        for (;;) {
            std::size_t used = 0;
            Event e = reader.next(pending.data(), pending.size(), used);
            // The incomplete frame stays in pending, and the next piece is appended to it before
            // the reader is asked again.
            if (e.kind == Event::NeedMore) break;
            // Fragments are consumed but not listed, so a test sees just the finished message.
            // Payloads are copied into the list before the erase below moves the bytes they point
            // to.
            if (e.kind != Event::Fragment)
                events.emplace_back(e.kind, e.kind == Event::Close || e.kind == Event::Fail
                                                ? std::to_string(e.code)
                                                : std::string(e.payload));
            if (e.kind == Event::Fail) return events;
            pending.erase(0, used);  // the payload points into it
        }
    }
    return events;
}

TEST(WebSocketFrames, ReadsMessagesWhateverTheReadsSplit) {
    std::string big(70000, 'b');
    std::string mid(300, 'm');
    // Strings holding a zero byte need an explicit length, or they would end at it. The close body
    // 0x03 0xE8 is 3 * 256 + 232 = 1000.
    std::string stream = clientFrame(0x81, "hello") + clientFrame(0x82, std::string("\0\1", 2)) +
                         clientFrame(0x81, mid) +
                         // a fragmented text with a ping between its pieces
                         clientFrame(0x01, "frag") + clientFrame(0x89, "p") +
                         clientFrame(0x80, "mented") + clientFrame(0x81, "") +
                         clientFrame(0x88, std::string("\x03\xe8", 2));
    // The ping comes before "fragmented" although that text began first: a control frame is
    // reported when it is read, while the text waits for its last piece.
    std::vector<std::pair<Event::Kind, std::string>> expected = {
        {Event::Text, "hello"},      {Event::Binary, std::string("\0\1", 2)},
        {Event::Text, mid},          {Event::Ping, "p"},
        {Event::Text, "fragmented"}, {Event::Text, ""},
        {Event::Close, "1000"}};
    // Pieces of one byte cut every header, key and payload at each possible place; 3 and 7 drift
    // across frame borders.
    for (std::size_t piece : {stream.size(), std::size_t{1}, std::size_t{3}, std::size_t{7}})
        EXPECT_EQ(readAll(stream, piece), expected) << "pieces of " << piece;

    // The limit is raised to 100000 because 70000 bytes would be refused under readAll's default
    // of 8192.
    auto large = readAll(clientFrame(0x82, big), 4096, 100000);
    ASSERT_EQ(large.size(), 1u);
    EXPECT_EQ(large[0].second, big);  // 64-bit length form
}

TEST(WebSocketFrames, BrokenPeersAreRefusedWithTheRightCode) {
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    };
    // All cases run with a limit of 100. The 126-byte ping is over that limit too, yet expects a
    // protocol error, so the control frame rule must win over the size rule. The two 60-byte
    // fragments fit singly and fail as a sum of 120. The close body 0x03 0xED is 1005. In the last
    // case the bad character spans two fragments, so the check has to carry across them.
    const Case cases[] = {
        {"unmasked frame", clientFrame(0x81, "hi", false), kProtocolError},
        {"reserved bit set", clientFrame(0xC1, "hi"), kProtocolError},
        {"unknown opcode", clientFrame(0x83, "hi"), kProtocolError},
        {"fragmented ping", clientFrame(0x09, "p"), kProtocolError},
        {"control frame over 125 bytes", clientFrame(0x89, std::string(126, 'p')), kProtocolError},
        {"continuation with nothing begun", clientFrame(0x80, "x"), kProtocolError},
        {"new message inside a fragmented one", clientFrame(0x01, "a") + clientFrame(0x81, "b"),
         kProtocolError},
        {"close with a one-byte body", clientFrame(0x88, "x"), kProtocolError},
        {"close with a reserved code", clientFrame(0x88, std::string("\x03\xed", 2)),
         kProtocolError},
        {"frame over the limit", clientFrame(0x81, std::string(101, 'x')), kTooBig},
        {"fragments over the limit",
         clientFrame(0x01, std::string(60, 'x')) + clientFrame(0x80, std::string(60, 'x')),
         kTooBig},
        {"text not UTF-8", clientFrame(0x81, "caf\xc3"), kBadPayload},
        {"fragmented text not UTF-8", clientFrame(0x01, "\xe2\x82") + clientFrame(0x80, "\x28"),
         kBadPayload},
    };
    for (const auto& c : cases) {
        auto events = readAll(c.bytes, c.bytes.size(), 100);
        // Calling back() on an empty vector is undefined, so the test must stop here if nothing
        // was reported.
        ASSERT_FALSE(events.empty()) << c.what;
        EXPECT_EQ(events.back().first, Event::Fail) << c.what;
        EXPECT_EQ(events.back().second, std::to_string(c.code)) << c.what;
    }
}

TEST(WebSocketFrames, OversizeIsRefusedFromTheHeaderAlone) {
    // Only the header of a 1 MB frame has arrived: no need to buffer the rest to refuse it.
    std::string header = clientFrame(0x82, std::string(1 << 20, 'x')).substr(0, 14);
    // The 14 bytes kept above are 2 of basic header, 8 of length and 4 of mask key. The announced
    // 1048576 bytes exceed this limit of 8192.
    MessageReader reader(8192);
    std::size_t used = 0;
    EXPECT_EQ(reader.next(header.data(), header.size(), used).kind, Event::Fail);
}

TEST(WebSocketFrames, Utf8Validation) {
    struct Case {
        std::string text;
        bool valid;
    };
    // The invalid entries each break a different rule: 0xED 0xA0 0x80 would decode to U+D800, and
    // 0xF4 0x90 0x80 0x80 to U+110000, one past the last code point. The 0xFF follows eight good
    // bytes, so a valid beginning must not settle the answer.
    const Case cases[] = {
        {"plain ascii, longer than eight bytes", true},
        {"\xe2\x82\xb9 rupee", true},
        {"\xf0\x9f\x8e\xb2 die", true},
        {"\xc0\xaf", false},          // overlong slash
        {"\xe0\x80\xaf", false},      // overlong, three bytes
        {"\xed\xa0\x80", false},      // a surrogate
        {"\xf4\x90\x80\x80", false},  // past U+10FFFF
        {"abcdefgh\xff", false},
        {"\xe2\x82", false},  // cut short
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}

TEST(WebSocketFrames, ServerFramesAndHandshakeKey) {
    // The RFC's own example key.
    EXPECT_EQ(acceptKey("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");

    struct Case {
        std::size_t size;
        std::string header;
    };
    // 126 is the smallest size that needs the 16-bit form, and 70000 is 0x11170 in the 64-bit one.
    // The second byte has no 0x80 bit, as server frames are not masked.
    const Case cases[] = {
        {5, std::string("\x81\x05", 2)},
        {126, std::string("\x81\x7e\x00\x7e", 4)},
        {70000, std::string("\x81\x7f\x00\x00\x00\x00\x00\x01\x11\x70", 10)},
    };
    for (const auto& c : cases) {
        std::string out;
        appendFrame(out, Opcode::Text, std::string(c.size, 'x'));
        EXPECT_EQ(out.substr(0, c.header.size()), c.header) << c.size;
        // The total leaves no room for a mask key or anything else between header and payload.
        EXPECT_EQ(out.size(), c.header.size() + c.size) << c.size;
    }
    std::string close;
    appendClose(close, 1008);
    // The body is the code alone, high byte first: 0x03F0 is 1008.
    EXPECT_EQ(close, std::string("\x88\x02\x03\xf0", 4));
}

}  // namespace
}  // namespace kelvora::room::websocket
