// The single-line debug log: every line is kept (the last few thousand) for tests,
// and echoed to standard error or a file when asked.
#pragma once

#include <deque>
#include <fstream>
#include <string>
#include <vector>

namespace engine {

class DebugLog {
  public:
    // Writes one line; line breaks inside it become spaces.
    void write(const std::string& line);
    const std::deque<std::string>& lines() const { return lines_; }
    bool contains(const std::string& part) const;
    void clear() { lines_.clear(); }
    void echoToStderr(bool on) { echo_ = on; }
    void appendToFile(const std::string& path);

  private:
    std::deque<std::string> lines_;
    bool echo_ = false;
    std::ofstream file_;
};

}  // namespace engine
