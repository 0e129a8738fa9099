// Device services on the desktop: an address to open is printed (and opened in the
// browser only when a display is there and the app allows it); a share is printed.
#pragma once

#include <functional>
#include <string>

#include "platform/Device.h"

namespace engine::sdl {

class SdlDevice : public Device {
  public:
    // say: where the printed lines go (standard output by default).
    explicit SdlDevice(bool launchBrowser, std::function<void(const std::string&)> say = {});

    void openURL(const std::string& url) override;
    void shareText(const std::string& subject, const std::string& text) override;

  private:
    bool launchBrowser_;
    std::function<void(const std::string&)> say_;
};

// Whether a graphical display is there to show a window or a browser.
bool displayAvailable();
// True for http:// and https:// addresses, the only ones handed to the browser.
bool isWebAddress(const std::string& url);

}  // namespace engine::sdl
