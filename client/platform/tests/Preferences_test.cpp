/*
 * Tests the preferences store against real files, in a folder made afresh for each test. Typically
 * one store takes values and commits them with save(), and a second store opened on the same path
 * shows what reached the disk. Other cases place damaged or leftover files by hand, save into a
 * missing folder, or use a store that was never opened. The last one kills a forked writer during
 * a save and checks that the committed file is still whole.
 */
#include "platform/Preferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

class PreferencesFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep test programs running side by side out of each
        // other's folders. An id can be reused, so anything left under the same name is removed
        // first.
        dir_ = fs::temp_directory_path() /
               ("kelvora-prefs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = dir_ / "prefs.json";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A file that cannot be opened gives an empty string, the same as an empty file.
    static std::string readFile(const fs::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
    fs::path file_;
};

TEST_F(PreferencesFile, SavedEntriesLoadBackWithTheirTypes) {
    engine::Preferences prefs;
    ASSERT_TRUE(prefs.open(file_));
    prefs.setString("TEXT", "v\xE2\x82\xB9 \"quoted\"");
    prefs.setInt("NUMBER", -7);
    // An empty string is still an entry, which hasKey() must tell apart from a missing key.
    prefs.setString("EMPTY", "");
    ASSERT_TRUE(prefs.save());

    engine::Preferences again;
    ASSERT_TRUE(again.open(file_));
    EXPECT_EQ(again.getString("TEXT"), "v\xE2\x82\xB9 \"quoted\"");
    EXPECT_EQ(again.getInt("NUMBER"), -7);
    EXPECT_TRUE(again.hasKey("EMPTY"));
    // An entry of the other kind reads as the fallback, not as a conversion.
    EXPECT_EQ(again.getInt("TEXT", 5), 5);
    EXPECT_EQ(again.getString("NUMBER", "none"), "none");
    EXPECT_FALSE(again.hasKey("MISSING"));
    EXPECT_EQ(again.getInt("MISSING"), 0);
}

TEST_F(PreferencesFile, ChangesReachTheFileOnlyOnSave) {
    engine::Preferences prefs;
    ASSERT_TRUE(prefs.open(file_));
    prefs.setInt("A", 1);
    EXPECT_FALSE(fs::exists(file_));
    ASSERT_TRUE(prefs.save());
    // Neither this change nor the deletion is saved, so the reader must find the 1 committed
    // before, not 2 and not a missing key.
    prefs.setInt("A", 2);
    prefs.deleteKey("A");

    engine::Preferences reader;
    ASSERT_TRUE(reader.open(file_));
    EXPECT_EQ(reader.getInt("A"), 1);
}

TEST_F(PreferencesFile, DeleteAllEmptiesTheFile) {
    engine::Preferences prefs;
    ASSERT_TRUE(prefs.open(file_));
    prefs.setInt("A", 1);
    prefs.setString("B", "b");
    ASSERT_TRUE(prefs.save());
    // Clearing also needs a save to reach the disk. The file then stays in place and holds an
    // empty object.
    prefs.deleteAll();
    ASSERT_TRUE(prefs.save());

    engine::Preferences reader;
    ASSERT_TRUE(reader.open(file_));
    EXPECT_EQ(reader.size(), 0u);
    EXPECT_EQ(readFile(file_), "{}");
}

TEST_F(PreferencesFile, MalformedFileIsMovedAsideAndTheStoreStartsEmpty) {
    // The text breaks off after "B": and cannot be parsed. open() still succeeds with an empty
    // store, and the damaged file is kept under another name, so the next save does not overwrite
    // it.
    std::ofstream(file_) << "{\"A\": 1, \"B\": ";
    engine::Preferences prefs;
    EXPECT_TRUE(prefs.open(file_));
    EXPECT_EQ(prefs.size(), 0u);
    EXPECT_TRUE(fs::exists(dir_ / "prefs.json.broken"));
    prefs.setInt("A", 3);
    ASSERT_TRUE(prefs.save());
    EXPECT_EQ(readFile(file_), "{\"A\":3}");
}

TEST_F(PreferencesFile, LeftoverTempFileOfAnInterruptedSaveIsIgnored) {
    std::ofstream(file_) << "{\"A\":1}";
    // The leftover holds a different value, so reading 1 proves that the committed file was used.
    std::ofstream(dir_ / "prefs.json.tmp") << "{\"A\":2, trunc";
    engine::Preferences prefs;
    ASSERT_TRUE(prefs.open(file_));
    EXPECT_EQ(prefs.getInt("A"), 1);
}

TEST_F(PreferencesFile, SaveIntoAMissingFolderFailsAndKeepsTheChanges) {
    engine::Preferences prefs;
    // Opening accepts a path whose folder does not exist; the failure shows only at save().
    ASSERT_TRUE(prefs.open(dir_ / "no-such-folder" / "prefs.json"));
    prefs.setInt("A", 1);
    EXPECT_FALSE(prefs.save());
    EXPECT_EQ(prefs.getInt("A"), 1);
    // Once the folder exists, the same store saves without the value being set again: the failed
    // save lost nothing.
    fs::create_directories(dir_ / "no-such-folder");
    EXPECT_TRUE(prefs.save());
}

TEST_F(PreferencesFile, InMemoryStoreTouchesNoStorage) {
    // Without open() the store has no file, and save() then reports success with nothing to write.
    engine::Preferences prefs;
    prefs.setString("A", "a");
    EXPECT_TRUE(prefs.inMemory());
    EXPECT_TRUE(prefs.save());
    EXPECT_EQ(prefs.getString("A"), "a");
    EXPECT_TRUE(fs::is_empty(dir_));
}

// A writer killed in the middle of a save must leave a file that loads with every value
// committed before.
TEST_F(PreferencesFile, WriterKilledDuringSaveLeavesTheLastCommittedFile) {
    {
        engine::Preferences prefs;
        ASSERT_TRUE(prefs.open(file_));
        prefs.setString("EARLIER", "kept");
        prefs.setInt("COUNT", 41);
        ASSERT_TRUE(prefs.save());
    }
    const fs::path temp = dir_ / "prefs.json.tmp";
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Large entries make every save long, so the kill lands inside one.
        engine::Preferences prefs;
        prefs.open(file_);
        // Each step adds 2 MiB. The loop has no exit, so the child ends only by the kill and never
        // returns into the test framework or removes the folder.
        std::string blob(2 << 20, 'x');
        for (int i = 0;; ++i) {
            prefs.setString("STEP_" + std::to_string(i), blob);
            prefs.save();
        }
    }
    // Wait until the child has committed a few saves and is writing another one.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool midWrite = false;
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        // Two steps come to just over 4 MiB, so a file above 6 MiB holds at least three, which the
        // count at the end relies on. The temp file beside it shows that another save is under
        // way.
        if (fs::file_size(file_, ec) > (6u << 20) && fs::exists(temp, ec)) {
            midWrite = true;
            break;
        }
    }
    ::kill(child, SIGKILL);
    // The child is killed and reaped before the assertion, so a failing test leaves no writer
    // behind and nothing changes the file while it is read.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(midWrite) << "the writer never reached a save in progress";

    engine::Preferences after;
    ASSERT_TRUE(after.open(file_));
    EXPECT_EQ(after.getString("EARLIER"), "kept");
    EXPECT_EQ(after.getInt("COUNT"), 41);
    // The steps form an unbroken prefix, each whole.
    std::size_t steps = 0;
    // Counts from STEP_0 up to the first missing key; the size check would catch a value that was
    // cut short.
    while (after.hasKey("STEP_" + std::to_string(steps))) {
        EXPECT_EQ(after.getString("STEP_" + std::to_string(steps)).size(), 2u << 20);
        ++steps;
    }
    EXPECT_GE(steps, 3u);
    // EARLIER and COUNT are the two extra entries. A step stored beyond a gap would make the total
    // larger than this.
    EXPECT_EQ(after.size(), steps + 2);
}

}  // namespace
