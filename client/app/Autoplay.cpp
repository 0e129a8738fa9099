/*
 * Plays a script of commands against the running engine, as a user would, and reports the first
 * step that fails. The whole script is parsed and checked before anything is performed; then each
 * step acts on the engine and runs frames at real-time pace until its effect or its timeout. Steps
 * pass values to later steps through named script variables, which are put in when a step is
 * performed. A failing step throws, and the run loop turns that into a message and exit code 1; an
 * unreadable or malformed script gives 2.
 */
#include "app/Autoplay.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/AutoplayLudo.h"
#include "app/AutoplaySnakes.h"
#include "app/AutoplaySnakesLobby.h"
#include "core/GameConstantData.h"
#include "core/SecurePlayerPrefs.h"
#include "ludo/SeatPrize.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/sdl/OffscreenCanvas.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60.0;
// Seconds a waiting step allows when the script names no time.
constexpr double kDefaultTimeout = 20;
// Used for both boards: a whole match may take up to 20 minutes.
constexpr double kLudoMatchTimeout = 1200;

// Carries the reason a step failed from any depth of perform() up to run(), which adds the step
// number, the line and the scene.
struct StepFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One line of a script: the command and its words; the last argument of "type", "log" and
// "expect-text" is the rest of the line.
struct Step {
    int line = 0;
    std::string text;
    std::string command;
    // Kept as written in the script. ${NAME} is replaced only when the step is performed, so it
    // sees values set by earlier steps.
    std::vector<std::string> args;
};

class Driver {
  public:
    // Seeded from the system, so "random" gives different digits on each run.
    Driver(engine::Engine& engine, std::string scriptPath)
        : engine_(engine), path_(std::move(scriptPath)), random_(std::random_device{}()) {}

    int run() {
        std::vector<Step> steps;
        try {
            steps = parse();
        } catch (const std::exception& e) {
            std::cerr << "autoplay: " << e.what() << "\n";
            return 2;
        }
        int n = 0;
        for (const Step& s : steps) {
            ++n;
            // Made before the step is performed, because it looks at the field as it is on the
            // screen now.
            const std::string shown = printable(s);
            std::cout << "autoplay: [" << n << "/" << steps.size() << "] " << shown << std::endl;
            try {
                // Numbers that stoi or stod cannot read throw as well, and count as a failed step.
                perform(s);
            } catch (const std::exception& e) {
                std::cerr << "autoplay: step " << n << " (line " << s.line
                          << ") failed: " << e.what() << " [scene " << engine_.activeScene()
                          << "]\n";
                return 1;
            }
            // The app closing by itself ends the run as a success, even with steps left. The quit
            // command is excepted so that a script ending in it still prints that all steps
            // passed.
            if (engine_.quitRequested() && s.command != "quit") {
                std::cout << "autoplay: the app quit" << std::endl;
                return 0;
            }
        }
        std::cout << "autoplay: all " << steps.size() << " steps passed" << std::endl;
        return 0;
    }

  private:
    std::vector<Step> parse() const {
        std::ifstream in(path_);
        if (!in) throw std::runtime_error("cannot read script " + path_);
        // Least and most number of arguments for each command. For commands whose last argument is
        // free text, the greater number also says how many single words come before that text. A
        // new command needs an entry here and a branch in perform().
        static const std::map<std::string, std::pair<size_t, size_t>> arity = {
            {"log", {1, 1}},          {"set", {2, 2}},
            {"random", {2, 3}},       {"scene", {1, 1}},
            {"expect-scene", {1, 2}}, {"wait-shown", {1, 2}},
            {"wait-hidden", {1, 2}},  {"expect-text", {2, 2}},
            {"tap", {1, 1}},          {"type", {2, 2}},
            {"back", {0, 0}},         {"wait", {1, 1}},
            {"screenshot", {1, 1}},   {"otp-from-outbox", {3, 4}},
            {"quit", {0, 0}},         {"wait-text", {2, 2}},
            {"tap-if-shown", {1, 1}}, {"focus", {1, 1}},
            {"opened-url", {1, 2}},   {"write", {2, 2}},
            {"wait-file", {1, 2}},    {"ludo-table", {2, 2}},
            {"play-ludo", {1, 2}},    {"read-text", {2, 2}},
            {"read-file", {2, 2}},    {"shared", {1, 1}},
            {"snakes-table", {2, 2}}, {"play-snakes", {1, 2}}};
        std::vector<Step> steps;
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            const auto first = line.find_first_not_of(" \t");
            if (first == std::string::npos || line[first] == '#') continue;
            Step s;
            s.line = number;
            s.text = line.substr(first);
            // Also removes the carriage return of scripts saved with Windows line ends.
            while (!s.text.empty() && (s.text.back() == ' ' || s.text.back() == '\r'))
                s.text.pop_back();
            std::istringstream words(s.text);
            words >> s.command;
            auto a = arity.find(s.command);
            if (a == arity.end())
                throw std::runtime_error("line " + std::to_string(number) + ": unknown command " +
                                         s.command);
            // These take the rest of the line as their last argument (it may hold spaces).
            const bool restIsText = s.command == "type" || s.command == "log" ||
                                    s.command == "expect-text" || s.command == "set" ||
                                    s.command == "wait-text" || s.command == "write";
            const auto [least, most] = a->second;
            std::string word;
            // For "type Name Ann Lee" the most is 2, so one word is taken and the rest, "Ann Lee",
            // becomes the second argument.
            if (restIsText) {
                while (s.args.size() + 1 < most && words >> word) s.args.push_back(word);
                std::string rest;
                std::getline(words, rest);
                const auto from = rest.find_first_not_of(" \t");
                // An argument is added even when nothing is left on the line, so "expect-text
                // Name" passes the check below and expects an empty text.
                s.args.push_back(from == std::string::npos ? "" : rest.substr(from));
            } else {
                while (words >> word) s.args.push_back(word);
            }
            if (s.args.size() < least || s.args.size() > most)
                throw std::runtime_error("line " + std::to_string(number) + ": " + s.command +
                                         " takes " + std::to_string(least) + " to " +
                                         std::to_string(most) + " arguments");
            steps.push_back(std::move(s));
        }
        return steps;
    }

    // ${NAME}: a script variable, else an environment variable, else "".
    std::string expand(const std::string& text) const {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            // With who set to Bo, "Hi ${who}!" becomes "Hi Bo!". An inserted value is not searched
            // for further names, and a "${" without a closing brace is copied as it stands.
            if (text.compare(i, 2, "${") == 0) {
                const size_t end = text.find('}', i);
                if (end != std::string::npos) {
                    const std::string name = text.substr(i + 2, end - i - 2);
                    if (auto v = vars_.find(name); v != vars_.end())
                        out += v->second;
                    else if (const char* env = std::getenv(name.c_str()))
                        out += env;
                    // Stops on the closing brace, which the loop's own increment then steps over.
                    i = end;
                    continue;
                }
            }
            out += text[i];
        }
        return out;
    }

    // The step as printed: what is typed into a password field is not shown.
    std::string printable(const Step& s) const {
        if (s.command == "type" && !s.args.empty()) {
            const engine::GameObject* field = shownObject(arg(s, 0));
            // The count is taken after expansion, so it is the length of the value really typed.
            if (field && field->input() && field->input()->kind == engine::TextKind::Password)
                return "type " + arg(s, 0) + " (" + std::to_string(arg(s, 1).size()) +
                       " characters)";
        }
        return expand(s.text);
    }

    std::string arg(const Step& s, size_t i) const {
        return i < s.args.size() ? expand(s.args[i]) : "";
    }
    // Used for optional last arguments; one that is present but not a number throws and fails the
    // step.
    double seconds(const Step& s, size_t i) const {
        return i < s.args.size() ? std::stod(arg(s, i)) : kDefaultTimeout;
    }

    // One frame at the wall clock's pace: replies from the servers arrive in real time.
    void frame() {
        // The time is taken before the engine's work, so that work counts towards the next wait. A
        // late frame is not made up for: the next one is again due 1/60 s after this one began.
        const auto due = lastFrame_ + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(kFrame));
        const auto now = Clock::now();
        if (due > now) std::this_thread::sleep_until(due);
        lastFrame_ = Clock::now();
        engine_.frame(kFrame);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void waitUntil(const std::function<bool()>& pred, double timeout, const std::string& what) {
        const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(timeout));
        // The condition is tested before the clock, so one that already holds returns without
        // running a frame, even with a timeout of 0. A quit during the wait is a failure here,
        // unlike in "wait".
        while (!pred()) {
            if (Clock::now() > end) throw StepFailed("timed out waiting for " + what);
            if (engine_.quitRequested()) throw StepFailed("the app quit while waiting for " + what);
            frame();
        }
    }

    // Null both for a hidden object and for one that does not exist; mustBeShown() tells the two
    // apart for its message.
    engine::GameObject* shownObject(const std::string& name) const { return engine_.find(name); }
    engine::GameObject& mustBeShown(const std::string& name) const {
        engine::GameObject* o = shownObject(name);
        if (!o) {
            throw StepFailed(name + (engine_.findAny(name) ? " is hidden" : " does not exist"));
        }
        return *o;
    }
    // A field's typed text comes first, then the object's own label, then the first direct child
    // with a label. The text of a button is therefore found through the button's name. Deeper
    // children are not searched, and no label at all gives an empty text.
    static std::string textOf(const engine::GameObject& o) {
        if (o.input()) return o.input()->text;
        if (o.text()) return o.text()->value;
        for (auto& c : o.children())
            if (c->text()) return c->text()->value;
        return "";
    }

    // Every command that gets here is known and has a checked number of arguments, because parse()
    // refuses the others. Names of variables are read from s.args directly and taken literally,
    // while values go through arg() and are expanded.
    void perform(const Step& s) {
        const std::string& c = s.command;
        if (c == "log") {
            std::cout << "autoplay: " << arg(s, 0) << std::endl;
        } else if (c == "set") {
            // The value is expanded before it is stored, so "set a ${a}1" appends to the old
            // value.
            vars_[s.args[0]] = arg(s, 1);
        } else if (c == "random") {
            // The number is the total length including the optional prefix: "random m 10 98" gives
            // 98 and eight random digits. A prefix that is already long enough stays unchanged.
            const int digits = std::stoi(arg(s, 1));
            std::string v = arg(s, 2);
            std::uniform_int_distribution<int> d(0, 9);
            while (int(v.size()) < digits) v += char('0' + d(random_));
            vars_[s.args[0]] = v;
        } else if (c == "scene") {
            engine_.loadScene(arg(s, 0));
            frames(2);
        } else if (c == "expect-scene") {
            const std::string name = arg(s, 0);
            waitUntil([&] { return engine_.activeScene() == name; }, seconds(s, 1),
                      "scene " + name);
            frames(2);
        } else if (c == "wait-shown" || c == "wait-hidden") {
            const std::string name = arg(s, 0);
            const bool wanted = c == "wait-shown";
            // An object that does not exist counts as hidden, so wait-hidden also passes once it
            // has been destroyed.
            waitUntil([&] { return (shownObject(name) != nullptr) == wanted; }, seconds(s, 1),
                      name + (wanted ? " to show" : " to hide"));
        } else if (c == "expect-text" || c == "wait-text") {
            const std::string name = arg(s, 0), want = arg(s, 1);
            if (c == "wait-text") {
                // A missing or hidden object is simply not a match yet and the wait goes on;
                // expect-text fails at once in that case.
                waitUntil(
                    [&] {
                        auto* o = shownObject(name);
                        return o && textOf(*o) == want;
                    },
                    kDefaultTimeout, name + " to read \"" + want + "\"");
            } else {
                const std::string got = textOf(mustBeShown(name));
                if (got != want)
                    throw StepFailed(name + " reads \"" + got + "\", not \"" + want + "\"");
            }
        } else if (c == "tap") {
            if (!engine_.input().tap(&mustBeShown(arg(s, 0))))
                throw StepFailed(arg(s, 0) + " cannot be tapped");
            frames(2);
        } else if (c == "tap-if-shown") {
            // For things that may or may not appear: neither an absent object nor a refused tap
            // fails the step.
            if (engine::GameObject* o = shownObject(arg(s, 0))) {
                engine_.input().tap(o);
                frames(2);
            }
        } else if (c == "type") {
            engine::GameObject& field = mustBeShown(arg(s, 0));
            // Goes the way a user does: tap the field, let the keyboard open, enter the text,
            // finish. The frames between let the engine react, and without an open keyboard the
            // text would have nowhere to go. The field reference is not used once frames have run.
            if (!engine_.input().tap(&field)) throw StepFailed(arg(s, 0) + " cannot be focused");
            frames(2);
            if (!engine_.textEntry().visible())
                throw StepFailed("no keyboard opened for " + arg(s, 0));
            engine_.textEntry().setText(arg(s, 1));
            frames(2);
            engine_.textEntry().done();
            frames(2);
        } else if (c == "back") {
            engine_.input().pressBack();
            frames(3);
        } else if (c == "wait") {
            // A quit ends the pause early without an error; run() then reports it.
            const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(seconds(s, 0)));
            while (Clock::now() < end && !engine_.quitRequested()) frame();
        } else if (c == "screenshot") {
            std::string error;
            if (!engine::sdl::saveScreenshot(engine_, arg(s, 0), &error))
                throw StepFailed("screenshot failed: " + error);
            std::cout << "autoplay: wrote " << arg(s, 0) << std::endl;
        } else if (c == "otp-from-outbox") {
            // The third argument is the variable that receives the code, the optional fourth the
            // timeout.
            readOtp(arg(s, 0), arg(s, 1), s.args[2], seconds(s, 3));
        } else if (c == "quit") {
            engine_.quit();
        } else if (c == "focus") {
            // Leaving for another app (the browser) and coming back.
            if (arg(s, 0) != "on" && arg(s, 0) != "off") throw StepFailed("focus takes on or off");
            engine_.setAppFocus(arg(s, 0) == "on");
            frames(2);
        } else if (c == "opened-url") {
            const auto& opened = engine_.device().openedURLs();
            // Counts addresses since the last opened-url step, so one opened shortly before this
            // step is found too. If several were opened, only the newest is stored and the others
            // count as seen.
            waitUntil([&] { return opened.size() > openedSeen_; }, seconds(s, 1),
                      "an address opened in the browser");
            vars_[s.args[0]] = opened.back();
            openedSeen_ = opened.size();
        } else if (c == "write") {
            // Hands a value to whatever drives the run from outside (a test); the file
            // appears whole.
            const std::string file = arg(s, 0);
            // The temporary stream closes at the end of this statement, so the text is complete on
            // disk before the rename gives the file its real name.
            std::ofstream(file + ".part") << arg(s, 1) << "\n";
            std::rename((file + ".part").c_str(), file.c_str());
        } else if (c == "wait-file") {
            const std::string file = arg(s, 0);
            // Only tests that the file can be opened, not what it holds, which is why the writer
            // should rename a finished file into place.
            waitUntil([&] { return std::ifstream(file).good(); }, seconds(s, 1),
                      "the file " + file);
        } else if (c == "read-text") {
            vars_[s.args[1]] = textOf(mustBeShown(arg(s, 0)));
        } else if (c == "read-file") {
            // The first line of a file that something outside the run wrote (a test, or
            // another client's `write`).
            std::ifstream in(arg(s, 0));
            std::string line;
            if (!in || !std::getline(in, line)) throw StepFailed("cannot read " + arg(s, 0));
            vars_[s.args[1]] = line;
        } else if (c == "shared") {
            const auto& shares = engine_.device().shares();
            // Does not wait, unlike opened-url: the sharing must already have happened since the
            // last "shared" step.
            if (shares.size() <= sharedSeen_) throw StepFailed("nothing was shared");
            vars_[s.args[0]] = shares.back().text;
            sharedSeen_ = shares.size();
            std::cout << "autoplay: shared \"" << shares.back().text << "\"" << std::endl;
        } else if (c == "ludo-table") {
            openLudoTable(arg(s, 0), arg(s, 1));
        } else if (c == "snakes-table") {
            std::string error;
            if (!autoplay::writeSnakesTable(arg(s, 0), arg(s, 1), error)) throw StepFailed(error);
            engine_.loadScene("SnakeGame");
        } else if (c == "play-ludo") {
            const std::string until = arg(s, 0);
            // Checked first, so a misspelled condition fails at once instead of playing on until
            // the timeout.
            if (!autoplay::ludoConditionKnown(until))
                throw StepFailed("play-ludo waits for walking, number-panel or end, not " + until);
            // Not left to seconds() alone, whose default of 20 seconds is far too short for a
            // match.
            playMatch(until, s.args.size() > 1 ? seconds(s, 1) : kLudoMatchTimeout);
        } else if (c == "play-snakes") {
            const std::string until = arg(s, 0);
            if (!autoplay::snakesConditionKnown(until))
                throw StepFailed(
                    "play-snakes waits for walking, ladder, snake, number-panel or end, not " +
                    until);
            playMatch(until, s.args.size() > 1 ? seconds(s, 1) : kLudoMatchTimeout, kSnakes);
        }
    }

    // What a stake panel writes before it opens the match screen, then the screen itself.
    void openLudoTable(const std::string& mode, const std::string& feeText) {
        // Fills in the shared game state and the preferences before the scene is loaded, so that
        // the match screen finds them. The fee must be a number in each mode, though practice then
        // replaces it with 0.
        int fee = 0;
        try {
            fee = std::stoi(feeText);
        } catch (const std::exception&) {
            throw StepFailed("ludo-table takes a whole-number fee, not " + feeText);
        }
        if (mode == "one-on-one") {
            GameConstantData::GameType = GameConstantData::OneToOne;
            GameConstantData::UserLimit = 2;
        } else if (mode == "one-on-four") {
            GameConstantData::GameType = GameConstantData::OneToFour;
            GameConstantData::UserLimit = 4;
        } else if (mode == "practice") {
            GameConstantData::GameType = GameConstantData::Practice;
            GameConstantData::UserLimit = 2;
            fee = 0;
        } else {
            throw StepFailed("ludo-table mode is one-on-one, one-on-four or practice, not " + mode);
        }
        GameConstantData::entryFee = fee;
        // Depends on the fee and the player limit chosen above, so it must come after both. The
        // cast drops any fraction.
        GameConstantData::winingAmount =
            static_cast<int>(ludo::seatPrize(fee, GameConstantData::UserLimit));
        // All three are written for each mode, so nothing from an earlier table carries over.
        SecurePlayerPrefs::SetString("GAME_TYPE", "PUBLIC");
        SecurePlayerPrefs::SetString("PRIVATE_TABLE_TYPE", "ghjghg");
        SecurePlayerPrefs::SetString("OFFLINE", mode == "practice" ? "OFFLINE" : "");
        engine_.loadScene("GameScene");
        frames(2);
    }

    // Plays the local player's turns until the condition holds. A tap gets a moment for
    // the server's answer before the next one, and the same object is not tapped again
    // for a while unless something else was tapped in between.
    // The two boards: the match screen, the player's next tap and what a script waits for.
    struct Board {
        const char* name;
        const char* scene;
        // Returns the object to tap now, or null when there is nothing to do, and describes the
        // tap in the string for the log.
        engine::GameObject* (*next)(engine::Engine&, std::string&);
        // Says whether the named state has been reached. Both boards must know "end", which
        // playMatch() asks for itself.
        bool (*condition)(engine::Engine&, const std::string&);
    };
    static constexpr Board kLudo{"ludo", "GameScene", autoplay::nextLudoTap,
                                 autoplay::ludoCondition};
    static constexpr Board kSnakes{"snakes", "SnakeGame", autoplay::nextSnakesTap,
                                   autoplay::snakesCondition};

    // Each pass tests the goal, the end of the match, the scene and the clock, then taps at most
    // once and runs one frame. The goal comes first, so a match that has just reached it passes
    // even if its time is up.
    void playMatch(const std::string& until, double timeout, const Board& board = kLudo) {
        const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(timeout));
        engine::GameObject* last = nullptr;
        // Set in the past so that the first tap does not have to wait.
        auto lastAt = Clock::now() - std::chrono::seconds(10);
        int taps = 0;
        while (!board.condition(engine_, until)) {
            // A match that ends before the wanted state is reported but does not fail the step,
            // because dice may never bring that state about.
            if (until != "end" && board.condition(engine_, "end")) {
                std::cout << "autoplay: " << board.name << ": the match ended before " << until
                          << std::endl;
                return;
            }
            if (engine_.activeScene() != board.scene)
                throw StepFailed("the match screen closed while playing");
            if (Clock::now() > end)
                throw StepFailed("timed out playing until " + until + " after " +
                                 std::to_string(taps) + " taps");
            const auto since = Clock::now() - lastAt;
            std::string what;
            // For 100 ms after a tap the board is not even asked for the next one.
            engine::GameObject* next =
                since > std::chrono::milliseconds(100) ? board.next(engine_, what) : nullptr;
            // After tapping A, another object B may be tapped once 100 ms have passed, but A
            // itself only after 1.5 s. The old pointer is only compared and not followed, so it
            // does not matter if that object has been destroyed.
            if (next && (next != last || since > std::chrono::milliseconds(1500))) {
                std::cout << "autoplay: " << board.name << ": " << what << std::endl;
                if (!engine_.input().tap(next)) throw StepFailed(what + ": the tap was refused");
                last = next;
                lastAt = Clock::now();
                ++taps;
            }
            frame();
        }
        if (until == "end") {
            // Either label may be absent from the result screen; only those shown are printed.
            for (const char* label : {"WinnerName", "WinAmount"})
                if (engine::GameObject* o = engine_.find(label))
                    std::cout << "autoplay: " << board.name << ": " << label << " " << textOf(*o)
                              << std::endl;
            if (engine_.find("drawGame"))
                std::cout << "autoplay: " << board.name << ": a draw" << std::endl;
        }
    }

    // Waits for the newest code the API server wrote for the mobile number.
    void readOtp(const std::string& file, const std::string& mobile, const std::string& var,
                 double timeout) {
        // The whole file is read again on each frame of the wait, and the last matching line wins,
        // so newer codes must be appended. A file that does not exist yet just has no lines.
        std::string found;
        auto scan = [&] {
            std::ifstream in(file);
            std::string line;
            while (std::getline(in, line)) {
                // Parsing without exceptions lets a half-written last line be skipped and picked
                // up on a later pass.
                const auto j = nlohmann::json::parse(line, nullptr, false);
                if (!j.is_object() || j.value("mobile", "") != mobile) continue;
                const auto otp = j.find("otp");
                if (otp == j.end()) continue;
                // A code stored as a number is turned into its digits, so both forms give the same
                // text.
                found = otp->is_string() ? otp->get<std::string>() : otp->dump();
            }
            // Compared with the last code used for this number, so a second login waits for a
            // fresh one. A new code equal to the old one does not count as new.
            return !found.empty() && found != seen_[mobile];
        };
        waitUntil(scan, timeout, "a code for " + mobile + " in " + file);
        seen_[mobile] = found;
        vars_[var] = found;
    }

    engine::Engine& engine_;
    std::string path_;
    // Script variables; they take precedence over environment variables of the same name.
    std::map<std::string, std::string> vars_;
    // The last code handed out for each mobile number, kept for the whole run.
    std::map<std::string, std::string> seen_;
    // How many addresses, and below how many shares, earlier steps have already consumed.
    size_t openedSeen_ = 0;
    size_t sharedSeen_ = 0;
    std::mt19937 random_;
    // Starts at construction, so the first frame is paced like the others.
    Clock::time_point lastFrame_ = Clock::now();
};

}  // namespace

// Each call starts with no variables and nothing seen. The engine is only borrowed and must
// outlive the call; the result serves as the process exit code.
int runAutoplay(engine::Engine& engine, const std::string& script) {
    return Driver(engine, script).run();
}
