/*
 * Turns requests to open an address or share a text into printed lines, and may also start the
 * desktop browser. Both calls inform the base Device first, so it hears of an address even when
 * that address is then refused.
 */
#include "platform/sdl/SdlDevice.h"

#include <SDL.h>

#include <cstdlib>
#include <iostream>

namespace engine::sdl {

bool displayAvailable() {
    // A variable that is set but empty counts as no display.
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(var); v && *v) return true;
    return false;
}

SdlDevice::SdlDevice(bool launchBrowser, std::function<void(const std::string&)> say)
    : launchBrowser_(launchBrowser), say_(std::move(say)) {
    // Tests the member, since the parameter has already been moved from; calling an empty
    // std::function would throw.
    if (!say_) say_ = [](const std::string& line) { std::cout << line << std::endl; };
}

bool isWebAddress(const std::string& url) {
    return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

void SdlDevice::openURL(const std::string& url) {
    Device::openURL(url);
    // Addresses come from the server; only web pages go to the browser, never files or
    // other handlers the desktop may have.
    if (!isWebAddress(url)) {
        say_("Not a web address, not opened: " + url);
        return;
    }
    say_("Open in browser: " + url);
    if (launchBrowser_ && displayAvailable() && SDL_OpenURL(url.c_str()) != 0)
        say_(std::string("Could not open the browser: ") + SDL_GetError());
}

void SdlDevice::shareText(const std::string& subject, const std::string& text) {
    Device::shareText(subject, text);
    say_("Share: " + subject + " | " + text);
}

}  // namespace engine::sdl
