// Small helpers the screen controllers share: null-safe show and hide, calling a named
// operation on a panel whose controller class lives in another subsystem, turning a
// spinner, and reading and setting texts. Lifetime guards for callbacks are in Liveness.h.
#pragma once

#include <cstddef>
#include <string>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace screen {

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
// Opens a web address from the server in the device's browser. Only https addresses are
// opened (plain http only to this machine, for the local stack); anything else (clear text
// over a network, a local file, a script, another app's scheme) is refused and logged.
bool openWebAddress(engine::Engine& engine, const std::string& url);
// How many characters UTF-8 text holds (not bytes: a typed digit may be several bytes).
std::size_t characterCount(const std::string& text);

}  // namespace screen
