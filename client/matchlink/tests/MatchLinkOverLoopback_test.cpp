// Both match links with the real room client against the real `kelvora-room` process on
// loopback: a practice table is created, joined and subscribed, the player is announced,
// and the referee's messages reach the event hub from the server's own sender.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <filesystem>
#include <fstream>
#include <thread>

#include "matchlink/MatchMessage.h"
#include "matchlink/roomlin.h"
#include "matchlink/roomlink.h"
#include "matchlink/tests/LinkFixture.h"
#include "testing/FakeApiServer.h"

// Handed to posix_spawn so that the server process gets the test's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Port 0 lets the system pick an unused port. The acceptor closes on return, which leaves the port
// for the server to open.
unsigned short freePort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

// Makes a short connection as a probe. A refused connection comes back as an error code and gives
// false instead of an exception.
bool accepting(unsigned short port) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket s(io);
    boost::system::error_code ec;
    s.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
    return !ec;
}

// One `kelvora-room` process started by the test and stopped with it.
class RoomServerProcess {
  public:
    // Returns once the server accepts connections or the wait has run out. It does not throw when
    // the start fails, so callers have to ask running().
    RoomServerProcess(const std::string& game, const std::string& api, const std::string& key) {
        // The process id in the name keeps test programs running at the same time out of each
        // other's files.
        dir_ = fs::temp_directory_path() / ("kelvora-link-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The stream is a temporary that closes at the end of this statement, so the key file is
        // complete before the server starts and reads it.
        std::ofstream(dir_ / "keys.json") << R"({"server_key":")" << key << R"("})";
        port = freePort();
        std::vector<std::string> args = {KELVORA_ROOM_EXE,
                                         "--game",
                                         game,
                                         "--port",
                                         std::to_string(port),
                                         "--api",
                                         api,
                                         "--keys",
                                         (dir_ / "keys.json").string()};
        // These pointers lead into the strings of args, which must therefore stay unchanged until
        // the spawn. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        std::string log = (dir_ / "room.log").string();
        // Order matters here: descriptor 1 is opened on the log first, and the step after it
        // copies it to descriptor 2, so both outputs end up in room.log.
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        // posix_spawn returns an error number on failure. A pid_ of 0 then means that there is no
        // process, which skips the wait below and the stop in the destructor.
        if (posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&files);
        // Up to 500 tries with 10 ms between them, so about five seconds at least before giving
        // up.
        for (int i = 0; i < 500 && pid_ && !accepting(port); ++i) std::this_thread::sleep_for(10ms);
    }
    // Asks the process to end and waits for it, so that no child is left behind and the log is
    // closed before the directory goes. The error code keeps remove_all from throwing inside a
    // destructor.
    ~RoomServerProcess() {
        if (pid_) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool running() const { return pid_ != 0 && accepting(port); }
    unsigned short port = 0;

  private:
    fs::path dir_;
    pid_t pid_ = 0;
};

class MatchLinkOverLoopback : public LinkTest {
  protected:
    void SetUp() override {
        LinkTest::SetUp();
        engine::RoomClient::setFactory(nullptr);  // the real client this time
        // Id, token and coins match the preferences of the base set-up, so the server finds the
        // same player that the link signs in as.
        api.addUser("tok-17", kelvora::room::Account{"17", "asha", "AVTAR-3", 250, 0, 0});
    }
    // Starts the game's server and points the session's entry for that game at it.
    bool startServer(const std::string& game) {
        // The key is the same text that the fake API is built with below, so the two sides agree.
        server = std::make_unique<RoomServerProcess>(game, api.baseUrl(), "link-test-server-key");
        nlohmann::json entry = {{"key", game + "-key"},
                                {"ipaddress", "127.0.0.1"},
                                {"port", std::to_string(server->port)}};
        (game == "ludo" ? session->LudoServer : session->SnakeServer) = entry;
        return server->running();
    }
    // Answers every roll the server announces for the local player until one completes.
    bool playFirstRoll(MatchLink& link) {
        // Counts the rolls already answered. The whole message history is read again in each
        // frame, so with two rolls found and one answered, only the second is sent now.
        size_t answered = 0;
        return until(
            [&] {
                std::vector<MatchMessage> rolls;
                for (const auto& [sender, text] : hub.messages)
                    if (auto m = MatchMessage::parse(text); sender == "#server" && m &&
                                                            m->is("DICE_ROLL") &&
                                                            m->textOr("PLAYER") == "17")
                        rolls.push_back(*m);
                for (; answered < rolls.size(); ++answered)
                    link.sendTapDone(rolls[answered].integer("VALUE").value_or(0));
                // The player's own completed roll ends the wait; one of another player does not
                // count.
                return heard("DICE_ROLL_DONE_COMPLETE", "17").has_value();
            },
            60s);
    }
    // Frames in real time, since the server is a real process.
    bool until(const std::function<bool()>& pred, std::chrono::seconds limit = 10s) {
        // The limit is real time on a steady clock. Each pass runs a frame first, so the condition
        // sees what that frame delivered, then sleeps briefly to give the server time to work.
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            h.frames(1);
            if (pred()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    // Searches everything recorded so far and returns the first match, so it also finds messages
    // that came before the call. An empty player matches any player, and texts from senders other
    // than "#server" are skipped.
    std::optional<MatchMessage> heard(const std::string& tag, const std::string& player = "") {
        for (const auto& [sender, text] : hub.messages) {
            auto m = MatchMessage::parse(text);
            if (sender == "#server" && m && m->is(tag) &&
                (player.empty() || m->textOr("PLAYER") == player))
                return m;
        }
        return std::nullopt;
    }

    // Declared before server, so the process is stopped first and the API it was started with is
    // still there until then.
    kelvora::room::testing::FakeApiServer api{"link-test-server-key"};
    std::unique_ptr<RoomServerProcess> server;
};

// The game type and player limit are set before the scene loads, so the link has them when it
// starts. START_DEAL comes only after connecting, creating and joining, which the log lines then
// confirm one by one.
TEST_F(MatchLinkOverLoopback, LudoPracticeTableRunsToTheFirstMove) {
    ASSERT_TRUE(startServer("ludo"));
    GameConstantData::GameType = GameConstantData::Practice;
    GameConstantData::UserLimit = 2;
    // Loaded without start(), which would clear the hub; the frames run by until() carry the link
    // past its delay.
    h.load("LudoLink");

    ASSERT_TRUE(until([&] { return heard("START_DEAL").has_value(); }));
    EXPECT_TRUE(h.log().contains("Connection 0"));
    EXPECT_TRUE(h.log().contains("Room created 0"));
    EXPECT_TRUE(h.log().contains("Join Success fully"));
    EXPECT_EQ(h.text("GameID"), " ");
    auto info = heard("ROOM_INFO");
    ASSERT_TRUE(info);
    // The quotes are part of the search, so an id such as "170" would not pass for "17".
    EXPECT_NE(info->body().dump().find("\"17\""), std::string::npos) << "the player is seated";
    EXPECT_EQ(MatchStatusText::Message, "Waiting for opponent ");

    ASSERT_TRUE(playFirstRoll(h.controller<roomlink>("Canvas")));
    h.controller<roomlink>("Canvas").Disconnect();
    // Disconnecting takes further frames, so the test waits for the client to become idle.
    EXPECT_TRUE(until([] {
        return engine::RoomClient::getInstance()->state() == engine::RoomClient::State::Idle;
    }));
}

// The Snakes link takes its match settings from GameConstant, not from GameConstantData as in the
// Ludo test. It also shows the game's id on screen, where Ludo leaves a blank.
TEST_F(MatchLinkOverLoopback, SnakesPracticeTableRunsToTheFirstMove) {
    ASSERT_TRUE(startServer("snakes"));
    GameConstant::GameType = GameConstant::Practice;
    GameConstant::UserLimit = 2;
    h.load("SnakeLink");

    ASSERT_TRUE(until([&] { return heard("START_DEAL").has_value(); }));
    // With position 0, rfind can match only at the start, so this tests for the prefix.
    EXPECT_EQ(h.text("GameID").rfind("Game ID : ", 0), 0u) << "set on subscription";
    EXPECT_TRUE(h.log().contains("#server  :  "));
    ASSERT_TRUE(playFirstRoll(h.controller<roomlin>("Canvas")));
}

}  // namespace
