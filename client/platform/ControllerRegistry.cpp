/*
 * Looks up controller factories by type name in one registry shared by the process, which is built
 * on first use.
 */
#include "platform/ControllerRegistry.h"

#include "platform/Behaviour.h"

namespace engine {

ControllerRegistry& ControllerRegistry::global() {
    static ControllerRegistry registry;
    return registry;
}

// An unknown type gives nullptr, so the caller must check before attaching the result.
std::unique_ptr<Behaviour> ControllerRegistry::create(const std::string& type) const {
    auto it = factories_.find(type);
    return it == factories_.end() ? nullptr : it->second();
}

std::vector<std::string> ControllerRegistry::types() const {
    std::vector<std::string> out;
    for (auto& [k, v] : factories_) out.push_back(k);
    return out;
}

}  // namespace engine
