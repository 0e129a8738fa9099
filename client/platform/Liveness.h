// The lifetime guard for anything that may call back into an object after it is gone: API
// replies, downloads, delayed calls handed to long-lived services. The object owns a
// Liveness and wraps each callback it hands out; once the owner is destroyed (or reset()
// is called) the wrapped callbacks do nothing.
//
//   class LoginScript : public engine::Behaviour {
//       void send() {
//           api.call(fields, life_.reply([this](bool ok, const std::string& text) { ... }));
//           picture.fetch(url, life_.wrap<const std::string&>([this](const std::string& s) {}));
//       }
//       engine::Liveness life_;  // a member: dies with the object
//   };
//
// Everything runs on the main thread, so a check before the call is enough.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

class Liveness {
  public:
    Liveness() = default;
    // A copy is a new owner: callbacks of the original stay tied to the original.
    Liveness(const Liveness&) : Liveness() {}
    Liveness& operator=(const Liveness&) { return *this; }

    // The callback, run only while this Liveness lives and has not been reset since.
    // The arguments are named, not deduced: wrap<const std::string&>([](const std::string&) {}).
    template <class... A>
    std::function<void(A...)> wrap(std::type_identity_t<std::function<void(A...)>> fn) const {
        std::weak_ptr<const int> alive = token_;
        return [alive, fn = std::move(fn)](A... args) {
            if (alive.lock()) fn(args...);
        };
    }
    // The usual case: an API reply handler (transport succeeded, reply text).
    std::function<void(bool, const std::string&)> reply(
        std::function<void(bool, const std::string&)> fn) const {
        return wrap<bool, const std::string&>(std::move(fn));
    }
    // Drops every callback handed out so far; later ones work again.
    void reset() { token_ = std::make_shared<const int>(0); }

  private:
    std::shared_ptr<const int> token_ = std::make_shared<const int>(0);
};

}  // namespace engine
