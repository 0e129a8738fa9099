// Costs of the preference store: one read, one committed write, the 40 text keys a
// user-info refresh stores, and the e-mail check on ordinary and hostile input.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/GameConstantData.h"
#include "core/PreferenceKeys.h"
#include "core/SecurePlayerPrefs.h"
#include "platform/Preferences.h"

namespace {

using K = PreferenceKeys;

// The text keys a full user-info reply writes, in the order they are stored.
const char* const kUserInfoKeys[] = {
    K::PRIVACY_POLICY,
    K::HOW_TO_WIN,
    K::TERMS_N_CONDITION,
    K::ABOUT_US,
    K::REFERRAL_COIN_FOR_OLD_PLAYER,
    K::APP_DOWNLOAD_URL,
    K::WHATSAPP,
    K::PLAYER_ID,
    K::PLAYER_NAME,
    K::PLAYER_IMAGE,
    K::PLAYER_EMAIL,
    K::PLAYER_COIN,
    K::PLAYER_PASSWORD,
    K::PLAYER_FBID,
    K::REFREL_CODE,
    K::PLAYER_MOBILE,
    K::LUDO_ONLINE1ON1,
    K::LUDO_ONLINE1ON4,
    K::LUDO_FRIENDS,
    K::LUDO_OFFLINE_TEXT,
    K::LUDO_GAME,
    K::LUDO_GOLD,
    K::LUDO_TEXT,
    K::LUDO_GOLD_TEXT,
    K::LUDO_PRIME_TEXT,
    K::LUDO_PRIME_GAME,
    K::SNAKE_ONLINE,
    K::SNAKE_FRIENDS,
    K::SNAKE_OFFLINE_TEXT,
    K::SNAKE_TEXT,
    K::SNAKE_GOLD_TEXT,
    K::SNAKE_PRIME_TEXT,
    K::SNAKE_GAME,
    K::SNAKE_GOLD,
    K::SNAKE_PRIME_GAME,
    K::UPI_ID,
    K::AccountHolderNames,
    K::AccountNumber,
    K::PaytmMobile,
    K::IFSC,
};
// Stops the build when the list no longer has the 40 keys that one round of UserInfoTextKeys
// stands for.
static_assert(std::size(kUserInfoKeys) == 40);

// A store on disk already holding a signed-in session, as on a phone.
class OnDisk {
  public:
    // Opens the file first and sets the pass phrase second, since the seeding below needs both. It
    // writes 40 texts and 4 switches, so the timed calls meet a store of 44 entries instead of an
    // empty one. The process id in the folder name keeps parallel runs apart.
    OnDisk() {
        dir_ = std::filesystem::temp_directory_path() /
               ("kelvora-prefs-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        engine::Preferences::shared().open(dir_ / "prefs.json");
        SecurePlayerPrefs::SetPassword("ABCDEFGHIJKL_");
        for (const char* key : kUserInfoKeys)
            SecurePlayerPrefs::SetString(key, "http://127.0.0.1:8480/kelvora/pages/value");
        for (const char* key : PreferenceKeys::startSwitches) SecurePlayerPrefs::SetInt(key, 1);
    }
    ~OnDisk() {
        // Moves the shared store off the file before the folder goes, so that no later save aims
        // at a removed path.
        engine::Preferences::shared().openInMemory();
        std::filesystem::remove_all(dir_);
    }

  private:
    std::filesystem::path dir_;
};

void GetString(benchmark::State& state) {
    OnDisk store;
    // The store is set up before the loop, so only digest, lookup and deciphering are timed.
    for (auto _ : state) benchmark::DoNotOptimize(SecurePlayerPrefs::GetString(K::PLAYER_NAME));
}
BENCHMARK(GetString)->Unit(benchmark::kMicrosecond);

void SetStringWithCommit(benchmark::State& state) {
    OnDisk store;
    // The value is the same each round, yet each call digests, enciphers and saves again, as
    // SetString() does not compare it with the old one.
    for (auto _ : state) SecurePlayerPrefs::SetString(K::PLAYER_COIN, "250");
}
BENCHMARK(SetStringWithCommit)->Unit(benchmark::kMicrosecond);

// The cipher alone, to tell key derivation from the commit.
void SetStringInMemory(benchmark::State& state) {
    engine::Preferences::shared().openInMemory();
    // Set here too, because this benchmark may be run alone, without an OnDisk before it.
    SecurePlayerPrefs::SetPassword("ABCDEFGHIJKL_");
    for (auto _ : state) SecurePlayerPrefs::SetString(K::PLAYER_COIN, "250");
}
BENCHMARK(SetStringInMemory)->Unit(benchmark::kMicrosecond);

void UserInfoTextKeys(benchmark::State& state) {
    OnDisk store;
    // One round makes 40 separate saves, not one at the end, so divide by 40 for the cost per key.
    for (auto _ : state)
        for (const char* key : kUserInfoKeys) SecurePlayerPrefs::SetString(key, "Play Ludo 1 on 1");
}
BENCHMARK(UserInfoTextKeys)->Unit(benchmark::kMillisecond);

void ValidateEmail(benchmark::State& state) {
    std::string text = state.range(0) == 0 ? "first.last@mail.example.com" : "a@";
    if (state.range(0) == 1) {
        // Grows "a@" by 18 groups of 5 characters, and the digit after them makes 2 + 90 + 1 = 93.
        for (int i = 0; i < 18; ++i) text += "aaaa.";
        text += "1";
    }
    for (auto _ : state) benchmark::DoNotOptimize(GameConstantData::validateEmail(text));
    state.SetLabel(state.range(0) == 0 ? "ordinary address" : "hostile address");
}
// Argument 0 picks the ordinary address, 1 the long one built above.
BENCHMARK(ValidateEmail)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
