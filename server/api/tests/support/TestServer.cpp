/*
 * Runs an API server inside the test process and talks to it over HTTP as the app does. TestServer
 * prepares a temporary folder, settings and, for PostgreSQL, a new database, then starts the
 * server and hands its address and OTP outbox to an ApiClient. The client turns tags and fields
 * into form posts and parses the JSON replies. signUp() yields the id and token that the calls
 * made for a user need.
 */
#include "TestServer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kelvora/common/Form.h"
#include "kelvora/common/testing/BlockingHttp.h"

namespace kelvora::api::test {

namespace {

// A file that cannot be opened reads as "", which postgresClusterUrl() passes on as "no cluster".
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

Json HttpAnswer::json() const {
    if (status == 0) return Json{{"status", "NO_ANSWER"}};  // the server is gone
    try {
        return Json::parse(body);
    } catch (const std::exception&) {
        // Marks the test failed but lets it go on; the empty object lets callers still look up
        // keys, which come back null.
        ADD_FAILURE() << "reply is not JSON: " << body;
        return Json::object();
    }
}

HttpAnswer httpPost(const std::string& url, const std::string& body) {
    auto a = common::testing::blockingPost(url, body, 30);
    return {a.status, std::move(a.body)};
}
HttpAnswer httpGet(const std::string& url) {
    auto a = common::testing::blockingGet(url, 30);
    return {a.status, std::move(a.body)};
}

std::string postgresClusterUrl() {
    std::string url = readFile(KELVORA_PG_URL_FILE);
    while (!url.empty() && (url.back() == '\n' || url.back() == ' ')) url.pop_back();
    return url;
}

std::string freshPostgresDatabase() {
    std::string admin = postgresClusterUrl();
    std::string name = "kt_" + randomHex(8);
    auto db = Database::open(admin);
    db->acquire()->script("CREATE DATABASE " + name);
    // Swaps the database name after the last '/', so a cluster URL ending in "/postgres" ends in
    // "/kt_..." instead. The URL must therefore end in a database name, with nothing containing a
    // '/' after it.
    return admin.substr(0, admin.rfind('/') + 1) + name;
}

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the X's, so it needs this writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvora-api-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    path_ = made;
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure without throwing a filesystem error, which
    // must not escape a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

Settings testSettings(const std::string& dir) {
    Settings s = Settings::load(std::string(KELVORA_SOURCE_ROOT) + "/config/api-server.json");
    // Port 0 lets the system pick a free port, so servers in parallel test runs do not collide.
    s.port = 0;
    s.threads = 4;
    s.passwordHashCost = "min";
    // The service file is copied so that tests may edit it.
    std::string service = dir + "/service.json";
    std::filesystem::copy_file(s.serviceFile, service,
                               std::filesystem::copy_options::overwrite_existing);
    s.serviceFile = service;
    return s;
}

bool TestServer::available(const std::string& backend) {
    return backend != "postgres" || !postgresClusterUrl().empty();
}

TestServer::TestServer(const std::string& backend, Settings settings) {
    initSecrets();
    // Settings without a client key count as not given and are replaced by testSettings(). Others
    // are used as they are, so they should normally start from testSettings() too.
    settings_ = settings.clientKey.empty() ? testSettings(dir_.path()) : settings;
    ApiServer::Options options;
    options.settings = settings_;
    options.dataDir = dir_.path() + "/data";
    if (backend == "postgres") options.dbUrl = freshPostgresDatabase();
    // The clock holds its own shared pointer, so the offset lives as long as the clock does. It is
    // atomic because the test thread moves it while server threads may read it; advanceClock(60)
    // puts the server a minute ahead.
    auto offset = offsetHolder_;
    options.clock = [offset] { return systemNow() + offset->load(); };
    server_ = std::make_unique<ApiServer>(options);
    // The start must come before port() is read below, since the settings ask for port 0.
    server_->start();
    client_ = std::make_unique<ApiClient>("http://127.0.0.1:" + std::to_string(server_->port()),
                                          settings_, dir_.path() + "/data/otp-outbox.jsonl");
}

TestServer::~TestServer() {
    // Stops the server before any member is destroyed; dir_ is declared first, so the folder goes
    // last.
    server_->stop();
}

Json ApiClient::call(const std::string& tag, Fields fields, const std::string& token) {
    common::Form form;
    form.add("TAG", tag);
    // The caller's fields come before the common ones. Form lookups take the first value of a
    // repeated name, so a "token" or "key" passed here comes ahead of the one added below.
    for (auto& [k, v] : fields) form.add(k, v);
    form.add("key", settings_.clientKey);
    form.add("gameVersion", "1.0");
    form.add("fcm", "");
    form.add("device", "test-device");
    form.add("token", token);
    return httpPost(base_ + "/app/vp3.4/", form.encode()).json();
}

Json ApiClient::internal(const std::string& tag, Fields fields) {
    common::Form form;
    form.add("TAG", tag);
    form.add("server_key", settings_.serverKey);
    for (auto& [k, v] : fields) form.add(k, v);
    return httpPost(base_ + "/app/v2.7/", form.encode()).json();
}

std::string ApiClient::lastOtp(const std::string& mobile) {
    std::ifstream in(outbox_);
    std::string line, code;
    while (std::getline(in, line)) {
        Json j = Json::parse(line);
        // Later lines replace earlier ones, so the newest code wins; a number with no line gives
        // "".
        if (j["mobile"] == mobile) code = j["otp"];
    }
    return code;
}

TestUser ApiClient::signUp(const std::string& mobile, const std::string& parentCode,
                           const std::string& name) {
    TestUser u;
    u.mobile = mobile;
    u.email = "p" + mobile + "@example.in";
    u.password = "pass-" + mobile;
    Fields record = {{"name", name},
                     {"email", u.email},
                     {"mobile", mobile},
                     {"password", u.password},
                     {"parent_r_code", parentCode},
                     {"image", "AVTAR-3"}};
    Json exist = call("USER_EXIST", record);
    // NOT_OK is the good answer here: nobody has this number or email yet.
    EXPECT_EQ(exist["status"], "NOT_OK") << exist.dump();
    // The same record travels again as JSON text inside the OTP request, and VERIFY_OTP then sends
    // back the record the server returned with the code from the outbox.
    Json data = Json::object();
    for (auto& [k, v] : record) data[k] = v;
    Json otp = call("OTP", {{"mobile", mobile},
                            {"type", "SIGN_UP"},
                            {"description", name + " want to sign up"},
                            {"paytm", ""},
                            {"data", data.dump()}});
    EXPECT_EQ(otp["status"], "OK") << otp.dump();
    Json verified = call("VERIFY_OTP", {{"record", otp["data"][0]}, {"otp", lastOtp(mobile)}});
    EXPECT_EQ(verified["status"], "OK") << verified.dump();
    // The "email" field carries the mobile number, so this login goes by number.
    Json login = call("LOGIN", {{"email", mobile}, {"password", u.password}});
    EXPECT_EQ(login["status"], "OK") << login.dump();
    u.id = login["data"][0]["id"];
    u.token = login["data"][0]["token"];
    return u;
}

void ApiClient::buyCoins(const TestUser& user, int64_t amount) {
    Json order = call("MAKE_PAYMENT_REQUEST",
                      {{"user_id", user.id}, {"coin", std::to_string(amount)}}, user.token);
    // A failed ASSERT leaves only this function, not the calling test, which goes on without the
    // coins.
    ASSERT_EQ(order["status"], "OK") << order.dump();
    std::string id = order["data"]["order_id"];
    HttpAnswer paid =
        httpPost(base_ + "/app/vp3.4/app_payment.php", "order_id=" + id + "&action=pay");
    ASSERT_EQ(paid.status, 200);
}

int64_t ApiClient::balance(const TestUser& user) {
    Json info = call("USER_INFO", {{"token", user.token}}, user.token);
    // The balance arrives as text, so it is read as a string first; a JSON number here would
    // throw.
    return std::stoll(info["data"]["user"]["coin"].get<std::string>());
}

}  // namespace kelvora::api::test
