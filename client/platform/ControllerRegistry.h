// Controller classes by name, so scene data can attach them ("controllers": [{"type":
// "FirstScene"}]). Each subsystem registers its controllers from one function that the
// app and the tests call; nothing registers itself behind the linker's back.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Behaviour;

class ControllerRegistry {
  public:
    using Factory = std::function<std::unique_ptr<Behaviour>()>;

    static ControllerRegistry& global();

    void add(const std::string& type, Factory factory) { factories_[type] = std::move(factory); }
    template <class T>
    void add(const std::string& type) {
        add(type, [] { return std::make_unique<T>(); });
    }
    bool has(const std::string& type) const { return factories_.count(type) > 0; }
    std::unique_ptr<Behaviour> create(const std::string& type) const;
    std::vector<std::string> types() const;

  private:
    std::map<std::string, Factory> factories_;
};

}  // namespace engine
