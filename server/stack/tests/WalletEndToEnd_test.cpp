// The lobby's money with every real part: the desktop client driven by its autoplay script
// (wallet-money.autoplay), the API server, the sandbox payment page shown and paid in a
// headless Chromium, and the operator approving the payout with `kelvora-api admin approve`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "HeadlessChromium.h"
#include "support/StackTest.h"

namespace kelvora::stack {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives "", the same as an empty one, so callers can't tell the two
// apart.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits for the file the app writes with `write`; "" when it never came or the app ended.
std::string handedOver(const std::string& path, ChildProcess& client, int seconds) {
    // A steady clock keeps the deadline right even if the system time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!fs::exists(path) && client.running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Looked up again because the loop also ends when the client exits: a file written just before
    // that exit still counts.
    if (!fs::exists(path)) return "";
    std::string text = readFile(path);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The temporary stream is closed at the end of the statement, so the text is on disk before this
// returns.
void handOver(const std::string& path) {
    std::ofstream(path) << "done\n";
}

class WalletEndToEnd : public StackTest {
  protected:
    // Pictures are kept beside the build for people to look at.
    static std::string shotsOut() { return KELVORA_STACK_SHOTS_DIR "/wallet"; }
};

// The test and the client take turns through files in one directory. The client leaves
// payment-page and payout-requested, which handedOver waits for; the test answers with paid and
// approved once its own step is done. Each answer must come after the browser or operator step it
// reports. In coins: 300 bought, 150 paid out, 150 left.
TEST_F(WalletEndToEnd, CoinsThroughThePaymentPageAPayoutToSuccessAndACleanSecondUser) {
    const std::string chromium = findChromium();
    ASSERT_FALSE(chromium.empty())
        << "chromium is not installed: this test shows the payment page in Debian's chromium "
           "package (make test installs it; or apt-get install chromium)";
    ASSERT_TRUE(fs::exists(KELVORA_CLIENT_BINARY)) << KELVORA_CLIENT_BINARY << " is not built";

    const Player a = stack.signUp("Asha"), b = stack.signUp("Ravi");
    ASSERT_FALSE(a.token.empty());
    ASSERT_FALSE(b.token.empty());
    const std::string dir = stack.dir() + "/wallet";
    fs::create_directories(dir + "/shots");
    // Set before the client is constructed, so that they are in place when it starts. The SDL
    // values let it run with no display, GPU or sound device.
    for (const auto& [name, value] :
         std::vector<std::pair<const char*, std::string>>{{"WALLET_DIR", dir},
                                                          {"MOBILE_A", a.mobile},
                                                          {"PASSWORD_A", "pass-" + a.mobile},
                                                          {"MOBILE_B", b.mobile},
                                                          {"PASSWORD_B", "pass-" + b.mobile},
                                                          {"SDL_VIDEODRIVER", "offscreen"},
                                                          {"SDL_RENDER_DRIVER", "software"},
                                                          {"SDL_AUDIODRIVER", "dummy"}})
        ::setenv(name, value.c_str(), 1);

    ChildProcess client({KELVORA_CLIENT_BINARY, "--headless", "--prefs", dir + "/prefs.json",
                         "--set", "api_base_url=" + stack.apiBase(), "--autoplay",
                         KELVORA_STACK_TESTS_DIR "/wallet-money.autoplay"},
                        dir + "/client.log", dir);
    // Reads the log afresh on each call, so a failure message shows it as it stands at that
    // moment.
    auto clientLog = [&] { return "\n--- client log ---\n" + readFile(dir + "/client.log"); };

    // The app opened the real payment page; Chromium shows it and the player presses Pay.
    const std::string page = handedOver(dir + "/payment-page", client, 90);
    ASSERT_FALSE(page.empty()) << "the app opened no payment page" << clientLog();
    // The whole address has to match, with at least one character of order id after the equals
    // sign.
    EXPECT_TRUE(std::regex_match(
        page,
        std::regex(stack.apiBase() + "/app/vp3\\.4/app_payment\\.php\\?order_id=[A-Za-z0-9_-]+")))
        << page;
    {
        // The block ends the browser's life before the balance is checked and the client is told
        // to go on.
        HeadlessChromium browser(chromium, page, dir);
        browser.waitFor("document.querySelector('button.pay') !== null", "the Pay button");
        browser.screenshot(dir + "/shots/00-payment-page.png");
        browser.press("button.pay");
        // The readyState test comes first, so body is read only once the document has loaded.
        browser.waitFor(
            "document.readyState === 'complete' && "
            "document.body.innerText.includes('added to your wallet')",
            "the page to say the coins were added");
        browser.screenshot(dir + "/shots/00-payment-paid.png");
    }
    EXPECT_EQ(stack.coin(a), 300);
    handOver(dir + "/paid");

    // The operator approves the payout the app asked for.
    ASSERT_EQ(handedOver(dir + "/payout-requested", client, 90), "150") << clientLog();
    const CommandResult waiting = stack.admin({"payouts"});
    std::smatch id;
    // The space after the user id stops user 7 from matching user 70. From "#12 user 7 " the
    // capture is 12, which approve then takes.
    ASSERT_TRUE(std::regex_search(waiting.output, id, std::regex("#(\\d+) user " + a.id + " ")))
        << waiting.output;
    const CommandResult approved = stack.admin({"approve", id[1].str(), "Sent to the bank"});
    ASSERT_EQ(approved.exit_code, 0) << approved.output;
    handOver(dir + "/approved");

    ASSERT_TRUE(eventually([&] { return !client.running(); }, std::chrono::seconds(120)))
        << "the app did not finish" << clientLog();
    const std::string log = readFile(dir + "/client.log");
    // An ended process alone proves little, so the log must also hold the script's closing line.
    EXPECT_NE(log.find("autoplay: all"), std::string::npos) << clientLog();
    EXPECT_NE(log.find("Open in browser: " + page), std::string::npos);
    // 300 bought less the 150 payout.
    EXPECT_EQ(stack.coin(a), 150);
    EXPECT_EQ(stack.coin(b), 0);
    expectLedgerAudits();

    // Reached only if no ASSERT failed; a failed EXPECT still lets the pictures be copied.
    fs::create_directories(shotsOut());
    for (const auto& shot : fs::directory_iterator(dir + "/shots"))
        fs::copy_file(shot.path(), shotsOut() + "/" + shot.path().filename().string(),
                      fs::copy_options::overwrite_existing);
    for (const char* shot : {"00-payment-page", "00-payment-paid", "03-balance-after-payment",
                             "06-redeem-history", "08-second-player-redeem"})
        EXPECT_TRUE(fs::exists(shotsOut() + "/" + shot + ".png")) << shot;
}

}  // namespace
}  // namespace kelvora::stack
