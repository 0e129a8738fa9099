// The players of scripts/cluster-partition.sh: signs up real users through the API, buys each
// of them coins, seats them in pairs at paid one-on-one Ludo tables over the room nodes given
// (a pair's two players on two different nodes) and plays every seat with a scripted player,
// slowed to `--pace-ms` a move so a match lasts long enough to be cut in the middle.
// A seat whose node goes quiet or closes tries to recover its session on each other node
// until `--recover-seconds` have passed; times are counted from the cut the run writes to
// `--cut-file`. One line per seat at the end says what became of it.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugin/RoomGame.h"
#include "support/Stack.h"
#include "support/StackTest.h"
#include "support/Table.h"
#include "testing/RoomTestClient.h"
#include "testing/ScriptedPlayer.h"

using namespace std::chrono_literals;
using kelvora::room::ScriptedGame;
using kelvora::room::ScriptedPlayer;
using kelvora::room::testing::RoomTestClient;
using namespace kelvora::stack;
using Clock = std::chrono::steady_clock;

namespace {

struct Node {
    std::string host;
    unsigned short port = 0;
};

// Only the API address and two nodes are checked for; the rest have defaults or may stay empty.
// quietMs is how long a seat waits in silence before it counts its node as lost, recoverSeconds
// limits one recovery, and seconds limits the run, sign-ups and seating included.
struct Options {
    std::string api, apiData, clientKey;
    std::vector<Node> nodes;
    int tables = 3;
    long long fee = 50;
    int paceMs = 100;
    int quietMs = 8000;
    int recoverSeconds = 20;
    int seconds = 120;
    std::string cutFile;  // holds the time of the cut (ms since 1970) once it is made
};

// Milliseconds since the cut the run wrote to `--cut-file`; -1 before it (or without one).
long long sinceCut(const Options& o) {
    // Read afresh on each call, because the file is written while the seats are playing.
    std::ifstream in(o.cutFile);
    long long at = 0;
    if (o.cutFile.empty() || !(in >> at) || at <= 0) return -1;
    // The system clock, not the steady Clock used for deadlines: the cut was timed by another
    // process as ms since 1970. A cut at 5000 and a now of 7500 give 2500.
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    return now - at;
}

// Seats report from their own threads; the lock keeps lines whole, and endl flushes each one at
// once.
std::mutex outMutex;
void say(const std::string& line) {
    std::lock_guard lock(outMutex);
    std::cout << line << std::endl;
}

// Wraps the fields between the tag and the common fields and posts them as a form. An answer that
// is not JSON becomes the status NO_ANSWER, so callers need only compare the status with OK. The
// token stays empty until there has been a login.
Json call(const Options& o, const std::string& tag, Fields fields, const std::string& token = "") {
    fields.insert(fields.begin(), {"TAG", tag});
    fields.insert(fields.end(), {{"key", o.clientKey},
                                 {"gameVersion", "1.0"},
                                 {"fcm", ""},
                                 {"device", "partition-run"},
                                 {"token", token}});
    HttpAnswer a = httpPost(o.api + "/app/vp3.4/", formEncode(fields));
    Json j = Json::parse(a.body, nullptr, false);
    return j.is_discarded() ? Json{{"status", "NO_ANSWER"}} : j;
}

// Reads the outbox to its end and keeps the last code for this number, so a newer code replaces an
// older one. Unreadable lines are skipped, and the answer is empty when none matches.
std::string lastOtp(const Options& o, const std::string& mobile) {
    std::ifstream in(o.apiData + "/otp-outbox.jsonl");
    std::string line, code;
    while (std::getline(in, line)) {
        Json j = Json::parse(line, nullptr, false);
        if (j.is_object() && j.value("mobile", "") == mobile) code = j.value("otp", "");
    }
    return code;
}

// A new user with `coins` bought on the payment page; an empty id when any step failed.
Player signUp(const Options& o, int n, long long coins) {
    // The id is filled in only after the payment went through. This is what makes every early
    // return below count as a failure, even when the token is already set.
    Player p;
    // Derived from n alone: players of one run differ, but a second run uses the same numbers
    // again.
    p.mobile = std::to_string(9600000000LL + n);
    p.name = "Cut " + std::to_string(n);
    const std::string password = "pass-" + p.mobile;
    Json data{{"name", p.name},      {"email", "c" + p.mobile + "@example.in"},
              {"mobile", p.mobile},  {"password", password},
              {"parent_r_code", ""}, {"image", "AVTAR-2"}};
    Json otp = call(o, "OTP",
                    {{"mobile", p.mobile},
                     {"type", "SIGN_UP"},
                     {"description", "sign up"},
                     {"paytm", ""},
                     {"data", data.dump()}});
    if (otp.value("status", "") != "OK") return p;
    // The record id from the OTP answer says which sign-up is being confirmed. The code is looked
    // up only now, after the OTP request was answered with OK.
    Json ok = call(o, "VERIFY_OTP",
                   {{"record", otp["data"][0].get<std::string>()}, {"otp", lastOtp(o, p.mobile)}});
    if (ok.value("status", "") != "OK") return p;
    Json login = call(o, "LOGIN", {{"email", p.mobile}, {"password", password}});
    if (login.value("status", "") != "OK") return p;
    std::string id = login["data"][0].value("id", "");
    p.token = login["data"][0].value("token", "");
    Json order = call(o, "MAKE_PAYMENT_REQUEST", {{"user_id", id}, {"coin", std::to_string(coins)}},
                      p.token);
    if (order.value("status", "") != "OK") return p;
    // The order above only asks for the coins; this post pays it, tied to it by the order id.
    HttpAnswer paid = httpPost(
        o.api + "/app/vp3.4/app_payment.php",
        formEncode({{"order_id", order["data"].value("order_id", "")}, {"action", "pay"}}));
    if (paid.status == 200) p.id = id;
    return p;
}

// Filled in by main before the threads start, changed by one thread during play and read by main
// after the join, so it needs no lock.
struct Seat {
    Player player;
    // The node the seat started on. A recovery does not change it; recoveredOn names the new one.
    int node = 0;
    std::unique_ptr<RoomTestClient> client;
    std::string room, session;
    // What became of it.
    std::string recoveredOn = "-";
    bool lost = false;
    // -1 also stands for a moment that came before the cut or was never reached.
    long long noticedMs = -1, recoverMs = -1;  // after the cut
    std::string failedRecoveries;
    Json result;
    int moves = 0;
};

std::string nodeName(const Options& o, int i) {
    return "node" + std::to_string(i) + "(" + o.nodes[i].host + ")";
}

// Tries every other node, again and again, until the session comes back or time runs out.
bool recover(const Options& o, Seat& s, Clock::time_point deadline) {
    auto lost = Clock::now();
    int wrongAnswers = 0;
    // The time is checked between rounds only, so a round already begun can overrun by about three
    // seconds for each other node: one to open and two for the answer.
    while (Clock::now() < deadline &&
           Clock::now() - lost < std::chrono::seconds(o.recoverSeconds)) {
        // Starting at 1 leaves out the seat's own node, and the remainder wraps round. With three
        // nodes and a seat on node 1, the order is 2, then 0.
        for (std::size_t k = 1; k < o.nodes.size(); ++k) {
            int n = (s.node + static_cast<int>(k)) % static_cast<int>(o.nodes.size());
            auto c = std::make_unique<RoomTestClient>(o.nodes[n].host, o.nodes[n].port);
            // Opened without the sign-in that connect does: the recover request names the old
            // session instead.
            if (!c->open(1s)) continue;
            Json r = c->request({{"op", "recover"}, {"session", s.session}}, 2s);
            int code = r.is_object() ? r.value("code", -1) : -1;
            if (code == 0 || code == 8) {  // 8: recovered
                // The old client is replaced only on success, so a failed recovery leaves the seat
                // with the one it had.
                s.client = std::move(c);
                s.recoveredOn = nodeName(o, n);
                s.recoverMs = sinceCut(o);
                return true;
            }
            // Counted over all rounds, so the report line keeps the first three refusals and no
            // more. Nodes that could not be opened are not among them.
            if (++wrongAnswers <= 3)
                s.failedRecoveries +=
                    " " + nodeName(o, n) + ":" + (r.is_object() ? r.dump() : "no answer");
        }
        std::this_thread::sleep_for(500ms);
    }
    return false;
}

void play(const Options& o, Seat& s, Clock::time_point deadline) {
    // Outlives a change of client, so after a recovery the same scripted player goes on with what
    // it knows of the match.
    ScriptedPlayer scripted(s.player.id, ScriptedGame::Ludo);
    s.client->chat(scripted.gameRequest());
    bool recovered = false;
    while (!scripted.finished() && Clock::now() < deadline) {
        auto chat = s.client->waitChat(std::string(kelvora::room::kServerSender), "",
                                       std::chrono::milliseconds(o.quietMs));
        // Silence alone is enough. A seat whose own node is up also lands here when its table
        // stalls for quietMs, for instance because the partner was cut off.
        if (!chat) {
            if (recovered || s.lost) break;  // one recovery per seat
            s.lost = true;
            // Includes the silence waited out first, so with the default of 8000 the figure can be
            // some eight seconds larger than the moment the messages stopped.
            s.noticedMs = sinceCut(o);
            say("seat " + s.player.id + " on " + nodeName(o, s.node) +
                ": quiet or closed (close code " + std::to_string(s.client->closeCode()) +
                "), recovering elsewhere");
            if (!recover(o, s, deadline)) break;
            recovered = true;
            s.client->chat(scripted.gameRequest());
            continue;
        }
        std::string text = (*chat)["text"];
        auto replies = scripted.onServerText(text);
        // Only texts that call for a reply are slowed down, and several replies to one text share
        // a single pause.
        if (!replies.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(o.paceMs));
        for (const auto& reply : replies) s.client->chat(reply);
        s.moves += static_cast<int>(replies.size());
    }
    s.result = scripted.result();
}

Node parseNode(const std::string& text) {
    // Splits at the last colon: "hostA:9000" gives hostA and 9000. The port has to be a number, as
    // stoi throws otherwise.
    auto colon = text.rfind(':');
    return {text.substr(0, colon), static_cast<unsigned short>(std::stoi(text.substr(colon + 1)))};
}

}  // namespace

// Signs everyone up, seats them, plays all seats at once and then reports. Returns 2 for bad
// options and 1 when a sign-up, connect or seating fails. Unfinished matches still return 0, so
// whoever runs this has to read the printed lines.
int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--api")
            o.api = v;
        else if (k == "--api-data")
            o.apiData = v;
        else if (k == "--client-key")
            o.clientKey = v;
        else if (k == "--node")
            o.nodes.push_back(parseNode(v));
        else if (k == "--tables")
            o.tables = std::stoi(v);
        else if (k == "--fee")
            o.fee = std::stoll(v);
        else if (k == "--pace-ms")
            o.paceMs = std::stoi(v);
        else if (k == "--quiet-ms")
            o.quietMs = std::stoi(v);
        else if (k == "--recover-seconds")
            o.recoverSeconds = std::stoi(v);
        else if (k == "--seconds")
            o.seconds = std::stoi(v);
        else if (k == "--cut-file")
            o.cutFile = v;
        else {
            std::cerr << "unknown option " << k << "\n";
            return 2;
        }
    }
    // Two nodes at least: a pair is split over two, and a lost seat needs another node to go to.
    if (o.api.empty() || o.nodes.size() < 2) {
        std::cerr
            << "usage: --api URL --api-data DIR --client-key KEY --node HOST:PORT (2 or more)"
               " [--tables N --fee F --pace-ms MS --quiet-ms MS --recover-seconds S --seconds S]\n";
        return 2;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(o.seconds);
    // Sized once and never grown, so the references held by the threads stay valid.
    std::vector<Seat> seats(static_cast<std::size_t>(o.tables) * 2);
    const int nodes = static_cast<int>(o.nodes.size());
    for (std::size_t i = 0; i < seats.size(); ++i) {
        Seat& s = seats[i];
        s.player = signUp(o, static_cast<int>(i) + 1, 1000);
        if (s.player.id.empty()) {
            say("failed: sign-up of player " + std::to_string(i + 1));
            return 1;
        }
        // Table number plus place at the table. With three nodes the pairs sit on 0 and 1, 1 and
        // 2, then 2 and 0; partners never share a node, as there are at least two.
        s.node = (static_cast<int>(i / 2) + static_cast<int>(i % 2)) % nodes;
    }
    // Seated one table at a time, so each table's second player takes the first one's seat.
    for (std::size_t i = 0; i < seats.size(); ++i) {
        Seat& s = seats[i];
        s.client = std::make_unique<RoomTestClient>(o.nodes[s.node].host, o.nodes[s.node].port);
        if (int code = s.client->connect(s.player.id, s.player.token); code != 0) {
            say("failed: connect of " + s.player.id + " on " + nodeName(o, s.node) + " answered " +
                std::to_string(code));
            return 1;
        }
        // Kept outside the client, because recover needs it on a new connection.
        s.session = s.client->session();
        s.room = s.client->findOrCreate("Table", 2, tableProperties(1, o.fee, 2));
        if (s.room.empty() || (i % 2 == 1 && s.room != seats[i - 1].room)) {
            say("failed: " + s.player.id + " was not seated with its partner");
            return 1;
        }
        say("player " + s.player.id + " on " + nodeName(o, s.node) + " in room " + s.room);
    }
    say("playing");
    std::vector<std::thread> threads;
    // s is a reference, so each thread works on the element of seats itself and not on a loop
    // variable that moves on.
    for (auto& s : seats) threads.emplace_back([&] { play(o, s, deadline); });
    for (auto& t : threads) t.join();
    int unfinished = 0;
    for (const auto& s : seats) {
        // A null result marks a match that never reached its end on this seat.
        const bool done = !s.result.is_null();
        unfinished += done ? 0 : 1;
        const std::string winner = done ? winnerOf(s.result) : "";
        say("seat " + s.player.id + " node " + nodeName(o, s.node) + " room " + s.room + " moves " +
            std::to_string(s.moves) +
            (done ? " finished match " + s.result.value("MATCH_ID", "?") + " " +
                        s.result.value("TAG", "") + " winner " + (winner.empty() ? "-" : winner)
                  : " unfinished") +
            (s.lost
                 ? " lost its node (noticed " + std::to_string(s.noticedMs) +
                       " ms after the cut), recovered on " + s.recoveredOn +
                       (s.recoverMs >= 0 ? " " + std::to_string(s.recoverMs) + " ms after the cut"
                                         : "") +
                       (s.failedRecoveries.empty() ? "" : "; answers:" + s.failedRecoveries)
                 : ""));
    }
    say("players: " + std::to_string(seats.size()) + ", unfinished " + std::to_string(unfinished));
    return 0;
}
