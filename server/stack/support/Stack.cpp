/*
 * Runs an API server and the room servers as child processes over a temporary folder, and talks to
 * them over loopback. The constructor only prepares files and settings; startApi has to come
 * before startRoom, because a room server's command line carries the API port chosen there. Ports
 * are remembered, so a stopped server can come back at the address its peers already hold. The
 * player helpers go through call, which adds the client key and device fields, while ledger reads
 * the books through the admin command of the API binary on the same data folder.
 */
#include "support/Stack.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "kelvora/common/testing/BlockingHttp.h"

namespace kelvora::stack {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Json readJson(const std::string& path) {
    std::ifstream in(path);
    return Json::parse(in);
}

// A port nobody listens on right now: bound to 0, read back, released.
unsigned short freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    // The socket address holds the port in network byte order, so it is swapped back before it
    // goes into URLs and command lines.
    return ntohs(addr.sin_port);
}

// A completed TCP connect is the whole test: nothing is sent and the connection is closed at once,
// so the server briefly sees a silent client.
bool accepts(unsigned short port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

}  // namespace

HttpAnswer httpPost(const std::string& url, const std::string& body) {
    auto a = common::testing::blockingPost(url, body, 10);
    return {a.status, std::move(a.body)};
}

HttpAnswer httpGet(const std::string& url) {
    auto a = common::testing::blockingGet(url, 10);
    return {a.status, std::move(a.body)};
}

// Order and repeated names are kept, as Fields is a list of pairs. For example {"a", "x y"}, {"b",
// "1&2"} becomes a=x%20y&b=1%262, and an empty value still yields its name followed by an equals
// sign.
std::string formEncode(const Fields& fields) {
    std::string out;
    for (const auto& [k, v] : fields) {
        char* key = curl_easy_escape(nullptr, k.data(), static_cast<int>(k.size()));
        char* value = curl_easy_escape(nullptr, v.data(), static_cast<int>(v.size()));
        if (!out.empty()) out += '&';
        out += std::string(key) + "=" + value;
        // libcurl allocates both escaped strings, so they are released here once their text has
        // been copied into out.
        curl_free(key);
        curl_free(value);
    }
    return out;
}

Stack::Stack() {
    std::string pattern = (fs::temp_directory_path() / "kelvora-stack-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, which is why pattern is a mutable string and
    // holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    const std::string root = KELVORA_SOURCE_ROOT;
    fs::copy_file(root + "/config/keys.json", dir_ + "/keys.json");
    fs::copy_file(root + "/config/service.json", dir_ + "/service.json");
    clientKey_ = readJson(dir_ + "/keys.json").value("client_key", "");

    // The shipped settings with cheap password hashing and this folder's files.
    Json api = readJson(root + "/config/api-server.json");
    api["password_hash_cost"] = "min";
    // An absolute path, since the server runs with dir_ as its working folder and not the source
    // tree.
    api["pages_dir"] = root + "/server/api/pages";
    std::ofstream(dir_ + "/api-server.json") << api.dump(2);

    // Scripted players answer at once: no clock, no pacing, a rate far above a phone's.
    Json& room = roomSettings_ = readJson(root + "/config/room-server.json");
    // room is a reference to roomSettings_, so these edits stay in memory until startRoom writes
    // them to disk.
    room["frames_per_second"] = 100000;
    room["frame_burst"] = 100000;
    room["recovery_allowance_seconds"] = 1;
    room["hold_seat_seconds"] = 1;
    // Each assignment replaces the game's whole object, so a shipped setting that is not listed
    // here is dropped and not merged.
    for (const char* game : {"ludo", "snakes"})
        room["games"][game] = {{"turn_seconds", 0},
                               {"computer_delay_seconds", 0},
                               {"booking_retry_seconds", 0.2},
                               {"seat_seconds", 2},
                               {"match_log", matchLog(game)}};
}

// Room servers end first, while the API can still answer them, and the folder goes last, when no
// child writes to it. KELVORA_STACK_KEEP keeps the folder if it is set at all, even to an empty
// value. The error_code overload reports a failed removal without throwing out of the destructor.
Stack::~Stack() {
    rooms_.clear();
    api_.reset();
    if (!std::getenv("KELVORA_STACK_KEEP")) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
}

std::string Stack::apiBase() const {
    return "http://127.0.0.1:" + std::to_string(apiPort_);
}

std::string Stack::matchLog(const std::string& game) const {
    return dir_ + "/" + game + "-matches.log";
}

std::string Stack::roomOutput(const std::string& game) const {
    return readFile(dir_ + "/room-" + game + ".out");
}

bool Stack::startApi(bool samePort) {
    // The old process has to end first, because the new one uses the same data folder and perhaps
    // the same port.
    api_.reset();
    // A new port leaves running room servers pointed at the old address, so restarts in the middle
    // of a test pass samePort. Before the first start there is no port to keep and one is picked
    // either way.
    if (!samePort || apiPort_ == 0) apiPort_ = freePort();
    api_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{KELVORA_API_BINARY, "--config", dir_ + "/api-server.json",
                                 "--data", dir_ + "/api", "--port", std::to_string(apiPort_),
                                 "--threads", "4"},
        dir_ + "/api.out", dir_);
    // The sleeps add up to 400 x 25 ms = 10 s, plus the time the requests take. A child that exits
    // early ends the wait at once.
    for (int i = 0; i < 400; ++i) {
        if (httpGet(apiBase() + "/health").status == 200) return true;
        if (!api_->running()) return false;
        std::this_thread::sleep_for(25ms);
    }
    return false;
}

void Stack::setGameSetting(const std::string& game, const std::string& key, const Json& value) {
    roomSettings_["games"][game][key] = value;
}

bool Stack::startRoom(const std::string& game) {
    rooms_.erase(game);
    // One file serves both games and is rewritten at each start with the current settings. The
    // temporary stream closes at the end of this statement, so the file is complete before the
    // child is launched.
    std::ofstream(dir_ + "/room-server.json") << roomSettings_.dump(2);
    // The port is chosen once per game and survives stopRoom, so an address already handed to
    // clients stays valid after a restart.
    if (!roomPorts_.count(game)) roomPorts_[game] = freePort();
    unsigned short port = roomPorts_[game];
    auto& room = rooms_[game] = std::make_unique<ChildProcess>(
        std::vector<std::string>{KELVORA_ROOM_BINARY, "--game", game, "--port",
                                 std::to_string(port), "--api", apiBase() + "/app/v2.7/",
                                 "--config", dir_ + "/room-server.json", "--keys",
                                 roomKeys_.empty() ? dir_ + "/keys.json" : roomKeys_},
        dir_ + "/room-" + game + ".out", dir_);
    for (int i = 0; i < 400; ++i) {
        if (accepts(port)) return true;
        if (!room->running()) return false;
        std::this_thread::sleep_for(25ms);
    }
    return false;
}

// apiPort_ is left alone, so startApi(true) can bring the server back at the same address. Without
// a started server this does nothing.
void Stack::stopApi(int signal) {
    if (api_) api_->stop(signal);
    api_.reset();
}

void Stack::stopRoom(const std::string& game, int signal) {
    auto it = rooms_.find(game);
    if (it == rooms_.end()) return;
    it->second->stop(signal);
    rooms_.erase(it);
}

// Failures come back as ordinary JSON with a status of NO_ANSWER or NOT_JSON, so callers just
// compare the status. Fields are appended without removing duplicates: a caller that also passes
// "token" sends it twice.
Json Stack::call(const std::string& tag, const Fields& fields, const std::string& token) {
    Fields form{{"TAG", tag}};
    form.insert(form.end(), fields.begin(), fields.end());
    form.insert(form.end(), {{"key", clientKey_},
                             {"gameVersion", "1.0"},
                             {"fcm", ""},
                             {"device", "stack-test"},
                             {"token", token}});
    HttpAnswer a = httpPost(apiBase() + "/app/vp3.4/", formEncode(form));
    if (a.status == 0) return Json{{"status", "NO_ANSWER"}};
    // With exceptions turned off, parse returns a discarded value for malformed text, which the
    // next line turns into NOT_JSON along with the raw body.
    Json j = Json::parse(a.body, nullptr, false);
    return j.is_discarded() ? Json{{"status", "NOT_JSON"}, {"message", a.body}} : j;
}

// Scans the whole outbox and lets later matches overwrite earlier ones, so the newest code for the
// number wins. Lines that don't parse to an object are skipped, and no match gives an empty
// string.
std::string Stack::lastOtp(const std::string& mobile) {
    std::ifstream in(dir_ + "/api/otp-outbox.jsonl");
    std::string line, code;
    while (std::getline(in, line)) {
        Json j = Json::parse(line, nullptr, false);
        if (j.is_object() && j.value("mobile", "") == mobile) code = j.value("otp", "");
    }
    return code;
}

// Each failed step returns early with id and token still empty, which is how callers detect it.
// Mobile numbers count up from 9700000001 within one Stack, and the password is "pass-" plus the
// number, a form ClientStackTest relies on to log in.
Player Stack::signUp(const std::string& name) {
    Player p;
    p.name = name;
    p.mobile = std::to_string(9700000000LL + ++nextMobile_);
    const std::string email = "p" + p.mobile + "@example.in", password = "pass-" + p.mobile;
    Fields record = {{"name", name},         {"email", email},      {"mobile", p.mobile},
                     {"password", password}, {"parent_r_code", ""}, {"image", "AVTAR-2"}};
    // NOT_OK is the answer that lets a sign-up go on; any other status, NO_ANSWER included, ends
    // it here.
    if (call("USER_EXIST", record).value("status", "") != "NOT_OK") return p;
    Json data = Json::object();
    for (const auto& [k, v] : record) data[k] = v;
    Json otp = call("OTP", {{"mobile", p.mobile},
                            {"type", "SIGN_UP"},
                            {"description", name + " want to sign up"},
                            {"paytm", ""},
                            {"data", data.dump()}});
    if (otp.value("status", "") != "OK") return p;
    Json verified = call(
        "VERIFY_OTP", {{"record", otp["data"][0].get<std::string>()}, {"otp", lastOtp(p.mobile)}});
    if (verified.value("status", "") != "OK") return p;
    Json login = call("LOGIN", {{"email", p.mobile}, {"password", password}});
    if (login.value("status", "") != "OK") return p;
    p.id = login["data"][0].value("id", "");
    p.token = login["data"][0].value("token", "");
    return p;
}

bool Stack::buyCoins(const Player& player, long long amount) {
    Json order = call("MAKE_PAYMENT_REQUEST",
                      {{"user_id", player.id}, {"coin", std::to_string(amount)}}, player.token);
    if (order.value("status", "") != "OK") return false;
    std::string id = order["data"].value("order_id", "");
    // The payment page is posted to directly, without the TAG and client key that call would add.
    // Success means HTTP 200 here; the new balance is not checked.
    HttpAnswer paid = httpPost(apiBase() + "/app/vp3.4/app_payment.php",
                               formEncode({{"order_id", id}, {"action", "pay"}}));
    return paid.status == 200;
}

long long Stack::coin(const Player& player) {
    Json info = call("USER_INFO", {}, player.token);
    try {
        // The balance arrives as a string. If the answer has no such field, as with NO_ANSWER, the
        // lookup ends in a null whose conversion throws, so a poll during an outage sees -1.
        return std::stoll(info["data"]["user"]["coin"].get<std::string>());
    } catch (const std::exception&) {
        return -1;
    }
}

CommandResult Stack::admin(const std::vector<std::string>& args) {
    std::vector<std::string> argv{KELVORA_API_BINARY, "--config",    dir_ + "/api-server.json",
                                  "--data",           dir_ + "/api", "admin"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runCommand(argv);
}

std::map<std::pair<std::string, std::string>, long long> Stack::ledger(const Player& player) {
    // Lines look like "  #12 TAKE_FEE -50 (ludo-3fa9...) -> 950".
    std::map<std::pair<std::string, std::string>, long long> rows;
    std::istringstream out(admin({"balance", player.id}).output);
    std::string line;
    while (std::getline(out, line)) {
        std::istringstream l(line);
        std::string number, kind, amount, ref;
        // The output also contains stderr and other text, so only lines with four words, the first
        // starting with '#', count as rows.
        if (!(l >> number >> kind >> amount >> ref) || number.empty() || number[0] != '#') continue;
        if (ref.size() >= 2) ref = ref.substr(1, ref.size() - 2);
        // Amounts are summed, not overwritten, so a fee of 50 booked twice shows as -100 and fails
        // a test that expects -50.
        rows[{kind, ref}] += std::stoll(amount);
    }
    return rows;
}

}  // namespace kelvora::stack
