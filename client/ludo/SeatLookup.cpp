/*
 * Small helpers shared by the Ludo seats and screen: finding scene objects and the room link,
 * reading a clock, checking sprite names and capitalising names. Lookups report failure by a null
 * pointer or a shorter list. The only state kept is the replaceable clock.
 */
#include "ludo/SeatLookup.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "matchlink/Listener.h"
#include "matchlink/roomlink.h"
#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace ludo {

std::vector<engine::GameObject*> refList(const engine::Behaviour& owner, const std::string& field,
                                         const std::vector<std::string>& defaults) {
    std::vector<std::string> names = defaults;
    const nlohmann::json& given = owner.field(field);
    if (given.is_array()) {
        // A list in the scene data replaces the defaults entirely, even when it is empty; entries
        // that are not text are skipped.
        names.clear();
        for (const auto& n : given)
            if (n.is_string()) names.push_back(n.get<std::string>());
    }
    std::vector<engine::GameObject*> out;
    for (const auto& n : names)
        if (engine::GameObject* o = owner.ref(n)) out.push_back(o);
    return out;
}

roomlink* ludoLink(engine::Engine& engine) {
    engine::GameObject* canvas = engine.findAny("Canvas");
    if (!canvas) return nullptr;
    // A link on the canvas itself comes first; the Listener's is the fallback and may be null.
    if (auto* link = canvas->controller<roomlink>()) return link;
    if (auto* listener = canvas->controller<Listener>()) return listener->m_roomlink;
    return nullptr;
}

namespace {
std::function<double()>& clockSlot() {
    // Created on first use, so the clock can be set or read even while other globals are being
    // initialised.
    static std::function<double()> clock;
    return clock;
}
}  // namespace

double monotonicSeconds() {
    // The start of the scale is arbitrary, so only differences between two readings mean anything.
    // Setting an empty function brings back the steady clock.
    if (clockSlot()) return clockSlot()();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void setMonotonicClock(std::function<double()> clock) {
    clockSlot() = std::move(clock);
}

bool knownSpriteName(engine::Engine& engine, const std::string& folder, const std::string& name) {
    // Only 1 to 32 plain letters, digits, "_" and "-" pass. With "/" and "." ruled out, the name
    // cannot point outside the given folder.
    if (name.empty() || name.size() > 32) return false;
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain) return false;
    }
    return engine.resources().hasSprite(folder + "/" + name);
}

std::string uppercaseFirst(const std::string& s) {
    std::string out = s;
    // Changes ASCII letters only, 'a' (97) to 'A' (65); a name that starts with any other byte,
    // such as an accented letter in UTF-8, stays as it is.
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 32);
    return out;
}

}  // namespace ludo
