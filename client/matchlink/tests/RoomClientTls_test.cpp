// The room client over TLS to the real room server on loopback, with a certificate made for
// the test: a trusted certificate connects and plays as over plain TCP; a server the client
// cannot verify, or one that does not speak TLS, is refused before the token goes out.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "host/RoomServerHost.h"
#include "platform/WebSocketRoomClient.h"
#include "plugin/ChatRoomGame.h"
#include "testing/FakeApiServer.h"
#include "testing/ThrowawayCertificate.h"

namespace {

using namespace std::chrono_literals;
using engine::WebSocketRoomClient;
namespace room = kelvora::room;

// Keeps the latest result of each step. joined and subscribed start at -1 because 0 means success,
// and created stays empty unless a room was really made.
struct Heard : engine::RoomListener {
    std::vector<int> connects;
    std::vector<engine::RoomChat> chats;
    std::string created;
    int joined = -1, subscribed = -1;
    void onConnectDone(int code) override { connects.push_back(code); }
    void onCreateRoomDone(int code, const engine::RoomData& r) override {
        if (code == 0) created = r.id;
    }
    void onJoinRoomDone(int code, const engine::RoomData&) override { joined = code; }
    void onSubscribeRoomDone(int code, const std::string&) override { subscribed = code; }
    void onChatReceived(const engine::RoomChat& c) override { chats.push_back(c); }
};

// Polls before it tests, so the condition is never judged without at least one poll. It returns
// false once the limit has passed.
bool until(WebSocketRoomClient& c, const std::function<bool()>& pred,
           std::chrono::milliseconds limit = 5s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        c.pollFor(2);
        if (pred()) return true;
    }
    return false;
}

// A loopback listener that keeps every byte its first client sends, for seeing what a client
// would have put on the wire.
class Eavesdropper {
  public:
    // The zeroed address leaves the port at 0, so the system picks a free one, and getsockname
    // then fills in which it was. The listener is ready before the thread starts, so a client can
    // connect as soon as the constructor returns.
    Eavesdropper() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 1);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[4096];
            // Reads until the client closes its side. Reading is outside the lock, so bytes()
            // never waits for the network.
            for (ssize_t n; (n = ::read(c, buf, sizeof buf)) > 0;) {
                std::lock_guard lock(mutex_);
                bytes_.append(buf, static_cast<std::size_t>(n));
            }
            ::close(c);
        });
    }
    // On Linux the shutdown wakes a thread still blocked in accept. It does not touch an accepted
    // connection, so join() returns only after the client has hung up; the client therefore has to
    // be destroyed first.
    ~Eavesdropper() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    int port() const { return port_; }
    // Returns a copy made under the lock, because the thread may append at any moment.
    std::string bytes() {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

  private:
    int fd_ = -1, port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::string bytes_;
};

class RoomClientTls : public ::testing::Test {
  protected:
    void SetUp() override {
        // Ignored for the whole process, since writes to a closed socket raise this signal and its
        // default action ends the program.
        std::signal(SIGPIPE, SIG_IGN);  // a peer that hangs up mid-write must not end the test
        api.addUser("tok-17", room::Account{"17", "Asha", "AVTAR-1", 500, 0, 0});
    }

    // Starts a real room server that checks players against the fake API. The caller owns it and
    // has to keep it alive while clients use its port.
    std::unique_ptr<room::RoomServerHost> server(bool tls) {
        room::RoomServerSettings s;
        s.api_url = api.baseUrl();
        s.server_key = api.serverKey();
        if (tls) {
            s.tls_certificate = cert.certificate();
            s.tls_key = cert.keyFile();
        }
        auto host = std::make_unique<room::RoomServerHost>(s, room::chatRoomFactory());
        host->start();
        return host;
    }

    // The client gets a plain pointer to heard. That member belongs to the fixture and outlives
    // the clients, which are locals of the test bodies.
    std::unique_ptr<WebSocketRoomClient> client(int port, bool tls, const std::string& trusted) {
        // Short: a server that never answers the TLS handshake ends the attempt by this limit.
        engine::WebSocketLimits limits;
        limits.connectTimeoutMs = 1500;
        auto c = std::make_unique<WebSocketRoomClient>(limits);
        c->configure("app-key", "127.0.0.1", port);
        c->requireTls(tls);
        c->setTrustedCertificates(trusted);
        c->addListener(&heard);
        return c;
    }

    room::testing::ThrowawayCertificate cert;
    room::testing::FakeApiServer api;
    Heard heard;
};

// Walks through connect, create, join, subscribe and chat over TLS. Every step waits for the
// previous answer, because joining needs the id that the create answer brings.
TEST_F(RoomClientTls, ATrustedCertificateCarriesTheWholeSession) {
    auto host = server(true);
    auto c = client(host->port(), true, cert.certificate());
    c->connect("17", "tok-17");
    ASSERT_TRUE(until(*c, [&] { return !heard.connects.empty(); }));
    ASSERT_EQ(heard.connects, std::vector<int>{0});
    engine::RoomProperties practice;
    practice.set("GameType", 3);
    c->createRoom("Practice", "Ludo", 1, practice);
    ASSERT_TRUE(until(*c, [&] { return !heard.created.empty(); }));
    c->joinRoom(heard.created);
    ASSERT_TRUE(until(*c, [&] { return heard.joined == 0; }));
    c->subscribeRoom(heard.created);
    ASSERT_TRUE(until(*c, [&] { return heard.subscribed == 0; }));
    c->sendChat("over TLS");
    ASSERT_TRUE(until(*c, [&] { return !heard.chats.empty(); }));
    EXPECT_EQ(heard.chats[0].text, "over TLS");
    EXPECT_EQ(heard.chats[0].sender, "17");
}

// Two different faults must end in the same connection error. In the first the server speaks TLS
// but the client is not given its certificate; in the second the client has the certificate but
// the server answers in plain TCP.
TEST_F(RoomClientTls, AServerTheClientCannotVerifyOrThatSpeaksPlainTcpIsAConnectionError) {
    struct Case {
        const char* what;
        bool serverTls;
        bool trustIt;
    };
    for (const Case& c :
         {Case{"untrusted certificate", true, false}, Case{"server without TLS", false, true}}) {
        SCOPED_TRACE(c.what);
        // heard is shared by both cases. Without the reset the first case's code would end the
        // wait at once and remain in the list.
        heard = Heard{};
        auto host = server(c.serverTls);
        auto cl = client(host->port(), true, c.trustIt ? cert.certificate() : "");
        cl->connect("17", "tok-17");
        ASSERT_TRUE(until(*cl, [&] { return !heard.connects.empty(); }));
        EXPECT_EQ(heard.connects, std::vector<int>{engine::RoomCode::ConnectionError});
    }
}

TEST_F(RoomClientTls, TheTokenNeverTravelsInClearWhenTlsIsAskedFor) {
    Eavesdropper wire;
    auto c = client(wire.port(), true, cert.certificate());
    c->connect("17", "tok-17-secret");
    // The result is ignored on purpose: the wait only gives the client time to send something, and
    // the check for empty bytes below decides.
    until(
        *c, [&] { return !wire.bytes().empty(); }, 2s);
    // Destroying the client ends its sending, and the pause lets the reading thread store what is
    // still in the socket before the copy is taken.
    c.reset();
    std::this_thread::sleep_for(50ms);
    const std::string seen = wire.bytes();
    // Needed so that the searches below prove something: nothing would be found in an empty
    // capture either. It also allows seen[0].
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(static_cast<unsigned char>(seen[0]), 0x16) << "a TLS handshake record comes first";
    EXPECT_EQ(seen.find("tok-17-secret"), std::string::npos);
    // A WebSocket upgrade begins with an HTTP GET, so its absence shows that the request itself
    // was not sent in clear.
    EXPECT_EQ(seen.find("GET /"), std::string::npos);
}

// The settings name the certificate file as the key. The constructor itself must throw, so the
// mistake shows before start() is ever called.
TEST_F(RoomClientTls, AServerWithoutAUsableKeyDoesNotStart) {
    room::RoomServerSettings s;
    s.api_url = api.baseUrl();
    s.server_key = api.serverKey();
    s.tls_certificate = cert.certificate();
    s.tls_key = cert.certificate();  // a certificate is no key
    EXPECT_THROW(room::RoomServerHost(s, room::chatRoomFactory()), std::runtime_error);
}

// Plain TCP is allowed only for the loopback names, and only if TLS was not asked for. The host
// has to match as a whole: "127.example.com" and "localhost.evil" merely begin like loopback names
// and still need TLS.
TEST(RoomClientTransport, EveryHostButThisMachineIsReachedOverTls) {
    struct Case {
        const char* host;
        bool asked;
        bool tls;
    };
    for (const Case& c :
         {Case{"127.0.0.1", false, false}, Case{"localhost", false, false},
          Case{"::1", false, false}, Case{"127.0.0.1", true, true}, Case{"10.0.0.5", false, true},
          Case{"rooms.kelvora.example", false, true}, Case{"127.example.com", false, true},
          Case{"localhost.evil", false, true}})
        EXPECT_EQ(WebSocketRoomClient::usesTls(c.host, c.asked), c.tls) << c.host << " " << c.asked;
}

}  // namespace
