/*
 * Flattens each message to a single line, then hands that same text to a bounded in-memory list
 * and, when switched on, standard error and a file.
 */
#include "platform/DebugLog.h"

#include <algorithm>
#include <iostream>

namespace engine {

void DebugLog::write(const std::string& line) {
    std::string one = line;
    std::replace(one.begin(), one.end(), '\n', ' ');
    std::replace(one.begin(), one.end(), '\r', ' ');
    lines_.push_back(one);
    // One line goes in per call, so dropping one holds the list at 4000.
    if (lines_.size() > 4000) lines_.pop_front();
    if (echo_) std::cerr << one << '\n';
    if (file_.is_open()) file_ << one << '\n' << std::flush;
}

bool DebugLog::contains(const std::string& part) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

void DebugLog::appendToFile(const std::string& path) {
    file_.open(path, std::ios::app);
}

}  // namespace engine
