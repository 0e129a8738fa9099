// The one thing core code needs from the API channel: the app-wide message pop-up. The
// channel (APIManager, one folder up) implements it and installs itself while it lives, so
// core reaches it without depending on the channel's library.
#pragma once

#include <string>

class MessageChannel {
  public:
    // Shows the text in the channel's pop-up.
    virtual void ShowPopUp(const std::string& text) = 0;
    // The channel of this process; nullptr while none is installed.
    static MessageChannel* current();

  protected:
    ~MessageChannel() = default;
    // Makes the channel the current one; nullptr uninstalls.
    static void install(MessageChannel* channel);
};
