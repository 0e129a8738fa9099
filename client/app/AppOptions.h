// The desktop client's command line: what to show and how (window, offscreen picture,
// headless run, autoplay script), which settings and which preference file to use.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct AppOptions {
    bool help = false;
    bool version = false;
    std::string prefsPath;   // "" : defaultPrefsPath()
    std::string configFile;  // "" : engine::Settings::defaultFile()
    std::vector<std::pair<std::string, std::string>> overrides;  // --set key=value, in order
    std::string scene = "firstScene";
    std::string screenshot;  // write one picture here, then exit
    std::string autoplay;    // run this autoplay script
    bool headless = false;
    int frames = -1;    // frames to run (-1: not limited / one for a screenshot)
    double wait = -1;   // seconds of frames to run (-1: not limited)
    std::string error;  // why the command line was refused
};

// Reads the arguments after the program name.
AppOptions parseAppOptions(const std::vector<std::string>& args);
std::string appUsage();
// A per-user file: $XDG_DATA_HOME/kelvora/prefs.json, else ~/.local/share/kelvora/prefs.json.
std::string defaultPrefsPath();
