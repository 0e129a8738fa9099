// The app run as a person runs it, in this process: settings file and overrides, the
// preference file, the first screen and the offscreen picture, and refused starts.
#include "app/App.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Settings.h"

namespace fs = std::filesystem;

// Gives each test an empty folder with a small settings file, and removes it afterwards.
class AppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder;
        // the removal below clears what an earlier run with the same id may have left.
        dir = fs::temp_directory_path() / ("kelvora-app-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "client.json")
            << R"({"api_base_url": "http://127.0.0.1:1/", "app_version": "9.9"})";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Goes through the real option parser, so a parse error reaches the app as it would from a
    // shell.
    int run(std::vector<std::string> args) { return App(parseAppOptions(args)).run(); }

    fs::path dir;
};

TEST_F(AppTest, WritesAPictureOfTheFirstScreenWithTheGivenSettings) {
    fs::path shot = dir / "shots" / "first.png";
    fs::path prefs = dir / "user" / "prefs.json";
    int code = run({"--config", (dir / "client.json").string(), "--set",
                    "api_base_url=http://127.0.0.1:8480/", "--prefs", prefs.string(),
                    "--screenshot", shot.string(), "--frames", "3"});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(fs::exists(shot));
    // A size floor also catches a file that was created but left empty or nearly so.
    EXPECT_GT(fs::file_size(shot), 10000u);
    auto& settings = engine::Settings::global();
    // The file names port 1 and the override names 8480, so the value shows which source won.
    // app_version is set only in the file, which proves that the file was read too.
    EXPECT_EQ(settings.get("api_base_url"), "http://127.0.0.1:8480/") << "--set wins over the file";
    EXPECT_EQ(settings.get("app_version"), "9.9");
    EXPECT_EQ(settings.get("prefs_path"), prefs.string());
    // SetUp makes only the outer folder, so "user" can exist only if the run created it.
    EXPECT_TRUE(fs::is_directory(prefs.parent_path())) << "the preference file's folder is made";
}

TEST_F(AppTest, RefusesToStartWithoutWhatItWasToldToUse) {
    struct Case {
        const char* why;
        std::vector<std::string> args;
    } cases[] = {
        {"a settings file that is not there", {"--config", (dir / "none.json").string()}},
        {"a screen that does not exist",
         {"--scene", "NoSuchScene", "--screenshot", (dir / "x.png").string()}},
        {"an unknown option", {"--fullscreen"}},
    };
    for (auto& c : cases) {
        std::vector<std::string> args = c.args;
        // Added to each case so that a run which got further than expected would still keep its
        // preferences in the test folder.
        args.insert(args.end(), {"--prefs", (dir / "prefs.json").string()});
        EXPECT_EQ(run(args), 2) << c.why;
    }
    // The unknown scene was started with a screenshot path, and a refused start must leave no
    // picture there.
    EXPECT_FALSE(fs::exists(dir / "x.png"));
}

TEST_F(AppTest, HelpNamesEveryOption) {
    std::string usage = appUsage();
    for (const char* opt : {"--help", "--version", "--prefs", "--config", "--set", "--scene",
                            "--screenshot", "--frames", "--wait", "--headless", "--autoplay"})
        EXPECT_NE(usage.find(opt), std::string::npos) << opt;
    EXPECT_EQ(run({"--help"}), 0);
}
