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

}  // namespace kelvora::room
