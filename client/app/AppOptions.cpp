/*
 * Turns the argument list into an AppOptions value and supplies the help text and the default
 * preference path. Parsing stops at the first mistake and leaves its reason in the error field
 * instead of throwing, so the caller must look at that field before using the rest. The help text
 * calls defaultPrefsPath() and so shows the path that applies to the current user.
 */
#include "app/AppOptions.h"

#include <cstdlib>
#include <stdexcept>

namespace {
// Must agree with the chain in parseAppOptions: an option handled there but missing here would get
// an empty value and refuse the --name=value form.
bool takesValue(const std::string& opt) {
    return opt == "--prefs" || opt == "--config" || opt == "--set" || opt == "--scene" ||
           opt == "--screenshot" || opt == "--autoplay" || opt == "--frames" || opt == "--wait";
}
}  // namespace

AppOptions parseAppOptions(const std::vector<std::string>& args) {
    AppOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string opt = args[i], value;
        // --frames=10 and --frames 10 mean the same. Only the first equals sign splits, so
        // --set=a=b becomes --set with the value a=b.
        if (auto eq = opt.find('=');
            opt.rfind("--", 0) == 0 && eq != std::string::npos && opt != "--set") {
            value = opt.substr(eq + 1);
            opt = opt.substr(0, eq);
            // A misspelled option written with an equals sign also ends here, not at "unknown
            // option".
            if (!takesValue(opt)) {
                o.error = "option " + opt + " takes no value";
                return o;
            }
        } else if (takesValue(opt)) {
            if (i + 1 >= args.size()) {
                o.error = "option " + opt + " needs a value";
                return o;
            }
            // The next argument is taken as it is, even if it begins with dashes.
            value = args[++i];
        }
        try {
            if (opt == "--help" || opt == "-h")
                o.help = true;
            else if (opt == "--version")
                o.version = true;
            else if (opt == "--headless")
                o.headless = true;
            else if (opt == "--prefs")
                o.prefsPath = value;
            else if (opt == "--config")
                o.configFile = value;
            else if (opt == "--scene")
                o.scene = value;
            else if (opt == "--screenshot")
                o.screenshot = value;
            else if (opt == "--autoplay")
                o.autoplay = value;
            else if (opt == "--set") {
                auto eq = value.find('=');
                // An empty key is refused, an empty value is allowed. Later equals signs belong to
                // the value: url=x?a=1 sets url to x?a=1.
                if (eq == std::string::npos || eq == 0) {
                    o.error = "--set needs key=value, got \"" + value + "\"";
                    return o;
                }
                o.overrides.emplace_back(value.substr(0, eq), value.substr(eq + 1));
            } else if (opt == "--frames") {
                size_t used = 0;
                o.frames = std::stoi(value, &used);
                // stoi stops at the first non-digit, so 12x would pass as 12 without the length
                // check. Negative numbers are refused because -1 means no limit.
                if (used != value.size() || o.frames < 0) throw std::invalid_argument(value);
            } else if (opt == "--wait") {
                size_t used = 0;
                o.wait = std::stod(value, &used);
                // Written as a negated comparison so that NaN, which stod accepts, is refused too.
                if (used != value.size() || !(o.wait >= 0)) throw std::invalid_argument(value);
            } else {
                o.error = "unknown option " + opt;
                return o;
            }
        } catch (const std::exception&) {
            // Also reached when a number is too large for its type, as stoi and stod throw for
            // that.
            o.error = "bad value for " + opt + ": " + value;
            return o;
        }
    }
    // Reached by --scene= or an empty argument, since the default name is not empty.
    if (o.scene.empty()) o.error = "--scene needs a scene name";
    return o;
}

std::string appUsage() {
    // The raw string is cut in two around the path, so the bracket that closes "(default:" opens
    // the second piece.
    return R"(kelvora - the Kelvora desktop client (Ludo and Snakes & Ladders)

Usage: kelvora [options]

  --help               show this text
  --version            show the version of this program
  --prefs PATH         preference file (default: )" +
           defaultPrefsPath() + R"()
  --config FILE        settings file (default: config/client.json of this checkout)
  --set KEY=VALUE      override one setting (repeatable), e.g. --set api_base_url=http://127.0.0.1:8480/
  --scene NAME         first screen (default: firstScene)
  --screenshot PATH    render offscreen, write a PNG and exit (no display needed)
  --frames N           frames to run (before the --screenshot; or then stop)
  --wait SECONDS       seconds of frames to run (before the --screenshot; or then stop)
  --headless           no window: run the screens without drawing them
  --autoplay SCRIPT    let the autoplay driver play SCRIPT, then exit with its result

Frames without a window are 1/60 s long and keep pace with the clock, so replies from
the servers arrive as they would on a phone. In the window: click to tap, mouse wheel or
drag to scroll lists, type into fields, Backspace, Enter to finish typing, Escape is the
back key. Environment: SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software
SDL_AUDIODRIVER=dummy for machines without a display or sound; KELVORA_ASSETS and
KELVORA_CONFIG point to another assets folder or settings file.
)";
}

std::string defaultPrefsPath() {
    // Empty variables count as unset. With neither variable the file lies in the current
    // directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/kelvora/prefs.json";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/kelvora/prefs.json";
    return "kelvora-prefs.json";
}
