// Chat, binary updates and the screening of what members send.
#include "core/tests/RoomServerFixture.h"

namespace kelvora::room::testing {
namespace {

// Seats users 101, 102 and 103 at one four-seat table, then lets a test send through one client
// and watch what the others receive. SetUp runs the base fixture first because signing a player in
// needs the running host. The tests cover three outcomes for a frame: it is relayed, it is
// answered with an error that costs nothing else, or it ends the sender's connection.
class RoomChat : public RoomServerFixture {
  protected:
    void SetUp() override {
        RoomServerFixture::SetUp();
        a = player("101");
        b = player("102");
        c = player("103");
        // The later two players land in this room because all three calls pass equal properties:
        // fee 10, prize 30, limit "4", type 2. A difference in one call would give that player
        // another table, and the failed assertion would skip the test body.
        room = a->findOrCreate("One2Four", 4, table(10, 30, "4", 2));
        ASSERT_EQ(b->findOrCreate("One2Four", 4, table(10, 30, "4", 2)), room);
        ASSERT_EQ(c->findOrCreate("One2Four", 4, table(10, 30, "4", 2)), room);
    }
    std::unique_ptr<RoomTestClient> a, b, c;
    std::string room;
};

TEST_F(RoomChat, ChatReachesEverySubscriberIncludingTheSender) {
    a->chat(R"({"TAG":"CHATTING_START","PLAYER_NAME":"101","CHAT_MSG":"hello"})");
    for (auto* client : {a.get(), b.get(), c.get()}) {
        auto got = client->waitChat("101", "hello");
        ASSERT_TRUE(got) << client->user();
        EXPECT_EQ((*got)["room"], room);
    }
}

TEST_F(RoomChat, TextsArriveByteForByte) {
    // Covers what JSON has to escape (quote, backslash, control characters) and UTF-8 sequences of
    // three and four bytes. A hex escape takes in every hex digit after it, so the character that
    // follows one here must not be a hex digit.
    const std::string tricky =
        "quote \" backslash \\ newline \n tab \t bell \x07 rupee \xe2\x82\xb9 smile "
        "\xf0\x9f\x98\x80";
    a->chat(tricky);
    auto got = b->waitChat("101", "quote");
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["text"], tricky);
}

TEST_F(RoomChat, MembersCannotSpeakForSomeoneElse) {
    // The claimed id in the text is replaced by the verified one; the sender is the connection's.
    a->chat(R"({"TAG":"CHATTING_START","PLAYER_NAME":"102","CHAT_MSG":"I am 102"})");
    // A second tag shows that the id is replaced in more than chat texts.
    a->chat(R"({"TAG":"EMOJI","PLAYER_NAME":"103","EMOJI_NUMBER":"4"})");
    // The sender is left open here and compared afterwards, so a wrong sender shows up as a
    // mismatch rather than as a timeout.
    auto chat = b->waitChat("", "I am 102");
    ASSERT_TRUE(chat);
    EXPECT_EQ((*chat)["sender"], "101");
    // The text is itself a JSON document carried as a string inside the frame, so it needs a
    // second parse.
    EXPECT_EQ(Json::parse((*chat)["text"].get<std::string>())["PLAYER_NAME"], "101");
    auto emoji = b->waitChat("", "EMOJI");
    ASSERT_TRUE(emoji);
    EXPECT_EQ(Json::parse((*emoji)["text"].get<std::string>())["PLAYER_NAME"], "101");
}

TEST_F(RoomChat, ServerMessagesFromMembersAreRefusedAndNeverRelayed) {
    // SOMETHING_NEW is refused too, so screening cannot rest on a list of known server tags alone.
    // The spaced-out entry shows that whitespace around the braces and the colon makes no
    // difference.
    const char* forged[] = {
        R"({"TAG":"WINNER_PLAYER","VALUE":"100","RESULT":[{"PLAYER_ID":"101","POSITION":"1"}]})",
        R"({"TAG":"ROOM_PRICE","PLAYER_ID":"102","VALUE":"100000"})",
        R"({"TAG":"SOMETHING_NEW"})",
        R"(  {"TAG" : "DICE_ROLL", "PLAYER":"101", "VALUE": 6 } )",
        R"({'TAG':'DRAW_GAME'})",  // not JSON, but a lenient reader might take it
    };
    for (const char* text : forged) {
        Json r = a->request({{"op", "chat"}, {"text", text}});
        EXPECT_EQ(r.value("reason", ""), "forbidden_tag") << text;
    }
    // Plain words serve as a marker: they are sent after every forged text, so a relayed one would
    // have set out for the other member first. They also show that the refusals did not cost the
    // sender its membership.
    a->chat("plain words");
    ASSERT_TRUE(b->waitChat("101", "plain words"));
    EXPECT_TRUE(b->nothing(op("chat")));
}

TEST_F(RoomChat, BadFramesAreRefusedWithoutHarmingTheRoom) {
    struct Case {
        const char* what;
        std::string frame;
        const char* reason;
    };
    // The 5000-character text breaks the limit on chat text but still fits in a frame, so it is
    // answered with an error. The 9000 bytes sent further down are too many for a frame and end
    // the connection instead.
    const Case cases[] = {
        {"not json", "{{{", "bad_json"},
        {"not an object", "[1,2]", "bad_json"},
        {"no op", R"({"seq":1})", "unknown_op"},
        {"unknown op", R"({"op":"explode"})", "unknown_op"},
        {"chat without text", R"({"op":"chat"})", "bad_request"},
        {"chat text too long", Json{{"op", "chat"}, {"text", std::string(5000, 'x')}}.dump(),
         "bad_request"},
    };
    // Inside this loop c is the test case and hides the fixture's client of the same name, which
    // is used again after it.
    for (const auto& c : cases) {
        a->sendText(c.frame);
        auto err = a->waitFor(op("error"));
        ASSERT_TRUE(err) << c.what;
        EXPECT_EQ((*err)["reason"], c.reason) << c.what;
    }
    a->sendBinary("short");
    EXPECT_TRUE(a->waitFor(op("error")));

    // An oversize frame costs only the sender its socket.
    b->sendText(std::string(9000, ' '));
    // The close arrives asynchronously, so this polls for up to 50 * 20 ms = 1 s and stops early
    // once the socket is gone.
    for (int i = 0; i < 50 && b->isOpen(); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(b->isOpen());
    // 1009 is the WebSocket close code for a message that is too big.
    EXPECT_EQ(b->closeCode(), 1009);

    a->chat("still here");
    EXPECT_TRUE(c->waitChat("101", "still here"));
    EXPECT_TRUE(a->waitChat("101", "still here"));
}

TEST_F(RoomChat, RequestsBeforeConnectAreRefused) {
    RoomTestClient anon("127.0.0.1", host->port());
    ASSERT_TRUE(anon.open());
    Json r = anon.request({{"op", "join"}, {"room", room}});
    EXPECT_EQ(r.value("reason", ""), "not_connected");
    anon.sendText(Json{{"op", "chat"}, {"text", "hi"}}.dump());
    // The unsigned client's chat is sent without waiting for an answer; what counts is that a
    // seated member receives nothing from it.
    EXPECT_TRUE(b->nothing(op("chat")));
}

TEST_F(RoomChat, BinaryUpdateReachesTheOthersWithTheSenderId) {
    // A brace list keeps the zero bytes, which would end a C string. The casts are needed because
    // 0xFF does not fit a signed char and braces forbid narrowing.
    std::string update = {1,
                          0,
                          0,
                          0,
                          2,
                          0,
                          0,
                          0,
                          static_cast<char>(0xFF),
                          static_cast<char>(0xFF),
                          static_cast<char>(0xFF),
                          static_cast<char>(0xFF)};
    a->sendBinary(update);
    auto got = b->waitBinary();
    ASSERT_TRUE(got);
    // The sender id follows the 12 update bytes as "101" with a zero after each character, 18
    // bytes in total. The length 6 keeps the embedded zeros. The literal is split because "\0"
    // directly followed by a digit would be read as one octal escape.
    std::string expected = update + std::string(
                                        "1\0"
                                        "0\0"
                                        "1\0",
                                        6);
    EXPECT_EQ(*got, expected);
    EXPECT_TRUE(c->waitBinary());
    // Unlike chat, a binary update is not echoed to its sender. Both other members have received
    // it by now, so a short wait is enough.
    EXPECT_FALSE(a->waitBinary(300ms));
}

TEST_F(RoomChat, FloodingIsRateLimited) {
    // The pings go out without waiting for answers, since a request and reply cycle would slow the
    // burst down.
    for (int i = 0; i < 100; ++i) a->sendText(R"({"op":"ping","seq":)" + std::to_string(i) + "}");
    auto limited =
        a->waitFor([](const Json& j) { return j.value("reason", "") == "rate_limited"; });
    ASSERT_TRUE(limited);
    // The refusal names the request it refuses, so the client can fail that request.
    EXPECT_TRUE(limited->contains("seq"));
    EXPECT_TRUE(a->isOpen());
}

}  // namespace
}  // namespace kelvora::room::testing
