// One writer object per file in a process: every event loop of a room server runs the start
// hooks and opens the files its games write (the settlement journal, the match log); they get
// the same object, whose lock keeps their lines whole, instead of one stream each.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kelvora::room {

// The live T opened on `path`, or a new one made with `make()` (an empty path: always new).
template <typename T, typename Make>
std::shared_ptr<T> openOnce(const std::string& path, Make make) {
    if (path.empty()) return make();
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<T>> open;
    std::lock_guard lock(mutex);
    std::erase_if(open, [](const auto& entry) { return entry.second.expired(); });
    if (auto it = open.find(path); it != open.end())
        if (auto live = it->second.lock()) return live;
    std::shared_ptr<T> made = make();
    open[path] = made;
    return made;
}

}  // namespace kelvora::room
