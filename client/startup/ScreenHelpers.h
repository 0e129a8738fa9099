// Small helpers the screen controllers share: null-safe show and hide, calling a named
// operation on a panel whose controller class lives in another subsystem, and turning a
// spinner.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace screen {

// Reply callbacks outlive screens (the API channel lives for the whole run); a controller
// hands out callbacks wrapped by its Liveness so that a reply arriving after the screen
// has gone is dropped instead of touching a destroyed controller.
class Liveness {
  public:
    template <class... A>
    std::function<void(A...)> wrap(std::function<void(A...)> fn) const {
        std::weak_ptr<int> alive = token_;
        return [alive, fn = std::move(fn)](A... args) {
            if (alive.lock()) fn(args...);
        };
    }
    // The usual case: an API reply handler (transport succeeded, reply text).
    std::function<void(bool, const std::string&)> reply(
        std::function<void(bool, const std::string&)> fn) const {
        return wrap<bool, const std::string&>(std::move(fn));
    }
    // Drops every callback handed out so far.
    void reset() { token_ = std::make_shared<int>(0); }

  private:
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

// Shows or hides the object when there is one.
void setShown(engine::GameObject* obj, bool shown);
// Whether the object exists and is shown in the hierarchy.
bool isShown(const engine::GameObject* obj);
// Runs the named operation of the first controller on the object that has it; false when
// there is no object or no such operation.
bool callOperation(engine::GameObject* obj, const std::string& operation);
// Turns the object clockwise on screen by the given degrees.
void turn(engine::GameObject* obj, float degrees);
// Sets the text of an input field, or else of a label, when the object has one.
void setText(engine::GameObject* obj, const std::string& text);
// The input field's text, or else the label's; "" when there is none.
std::string textOf(const engine::GameObject* obj);
// Opens a web address from the server in the device's browser; anything but an http or
// https address (a local file, a script, another app's scheme) is refused and logged.
bool openWebAddress(engine::Engine& engine, const std::string& url);
// How many characters UTF-8 text holds (not bytes: a typed digit may be several bytes).
std::size_t characterCount(const std::string& text);

}  // namespace screen
