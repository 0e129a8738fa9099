// What the three history panels share: a list container whose rows are made from a template,
// a spinner, and the rule that only the reply to the newest request may fill the list (a
// reply still on its way for the tab just left must not fill the new one).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "api/ApiReply.h"
#include "api/ApiRequests.h"
#include "platform/Liveness.h"
#include "platform/ScreenHelpers.h"

namespace engine {
class Behaviour;
class GameObject;
}  // namespace engine

class HistoryList {
  public:
    engine::GameObject* container = nullptr;
    engine::GameObject* spinner = nullptr;

    // Hides and removes every row under the container.
    void clearRows();
    // Makes a row from the template under the container at scale 1, tagged when tag is given.
    engine::GameObject* addRow(const std::string& templatePath, const std::string& tag = "");
    // Sends the form; the handler runs only for the reply to the newest request of this list,
    // and never after the list's screen has gone.
    void request(ApiForm form, std::function<void(bool, const std::string&)> handler);
    // Drops the reply of any request still on its way.
    void forgetRequests() { ++serial_; }
    void turnSpinner(float degrees);
    // The reply's envelope when it arrived and says "OK"; a refusal's message is shown as a
    // toast over the anchor. Nothing for a failed transport or text that is not JSON.
    static std::optional<ApiReply> accepted(bool status, const std::string& reply,
                                            engine::GameObject* anchor, bool* refused = nullptr);

  private:
    unsigned serial_ = 0;
    engine::Liveness life_;
};

// The template path held in a controller's scene "fields", or the fallback.
std::string templateField(const engine::Behaviour& controller, const char* name,
                          const char* fallback);
