// The match log: one JSON object per line recording each match's dice commitment, every
// roll with its number, booster picks and the revealed seed, so rolls can be audited later.
#pragma once

#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kelvora::room {

// Where referees write their dice records. Implementations must be safe to call from
// several rooms at once.
class MatchLog {
  public:
    virtual ~MatchLog() = default;
    virtual void write(const nlohmann::ordered_json& entry) = 0;

    void commit(const std::string& match, const std::string& game, const std::string& commitment);
    void roll(const std::string& match, std::uint64_t number, const std::string& player, int value);
    void booster(const std::string& match, const std::string& player, int value);
    void reveal(const std::string& match, const std::string& seedHex);
};

// Appends lines to a file, flushing each one so a crash loses at most the line being written.
class FileMatchLog : public MatchLog {
  public:
    explicit FileMatchLog(const std::string& path);
    bool isOpen() const { return out_.is_open(); }
    void write(const nlohmann::ordered_json& entry) override;

  private:
    std::mutex mutex_;
    std::ofstream out_;
};

// Keeps lines in memory (tests, benchmarks).
class MemoryMatchLog : public MatchLog {
  public:
    void write(const nlohmann::ordered_json& entry) override;
    std::vector<std::string> lines() const;
    std::string text() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Discards everything.
class NullMatchLog : public MatchLog {
  public:
    void write(const nlohmann::ordered_json&) override {}
};

// Defined inline so this folder needs no build rules of its own.
inline void MatchLog::commit(const std::string& match, const std::string& game,
                             const std::string& commitment) {
    write({{"match", match}, {"event", "commit"}, {"game", game}, {"commitment", commitment}});
}

inline void MatchLog::roll(const std::string& match, std::uint64_t number,
                           const std::string& player, int value) {
    write(
        {{"match", match}, {"event", "roll"}, {"n", number}, {"player", player}, {"value", value}});
}

inline void MatchLog::booster(const std::string& match, const std::string& player, int value) {
    write({{"match", match}, {"event", "booster"}, {"player", player}, {"value", value}});
}

inline void MatchLog::reveal(const std::string& match, const std::string& seedHex) {
    write({{"match", match}, {"event", "reveal"}, {"seed", seedHex}});
}

inline FileMatchLog::FileMatchLog(const std::string& path) : out_(path, std::ios::app) {}

inline void FileMatchLog::write(const nlohmann::ordered_json& entry) {
    std::string line = entry.dump();
    std::lock_guard lock(mutex_);
    out_ << line << '\n';
    out_.flush();
}

inline void MemoryMatchLog::write(const nlohmann::ordered_json& entry) {
    std::string line = entry.dump();
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

inline std::vector<std::string> MemoryMatchLog::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

inline std::string MemoryMatchLog::text() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& l : lines_) out += l + "\n";
    return out;
}

}  // namespace kelvora::room
