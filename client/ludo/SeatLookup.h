// Lookups the Ludo seats and the match controller share: the objects a field names as a
// list, the match link on "Canvas", a monotonic clock for the time spent away from the app,
// and checks of names that come from other players.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace engine {
class Behaviour;
class Engine;
class GameObject;
}  // namespace engine
class roomlink;

namespace ludo {

// The objects a list field names: the scene data's "fields" entry (an array of object
// names) or else the given default names; names that match no object are left out.
std::vector<engine::GameObject*> refList(const engine::Behaviour& owner, const std::string& field,
                                         const std::vector<std::string>& defaults);

// The Ludo match link on "Canvas", or nullptr.
roomlink* ludoLink(engine::Engine& engine);

// Seconds on a clock that never goes back (the app may be away for any length of time;
// the wall clock may be changed meanwhile). Tests replace it.
double monotonicSeconds();
void setMonotonicClock(std::function<double()> clock);

// Whether a text from another player names a known picture under the folder: a plain name
// (no separators) whose sprite exists.
bool knownSpriteName(engine::Engine& engine, const std::string& folder, const std::string& name);

// The text with its first character in upper case ("" stays "").
std::string uppercaseFirst(const std::string& s);

}  // namespace ludo
