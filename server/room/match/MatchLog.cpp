/*
 * Builds one JSON object per dice event and hands it to the virtual write(), which appends it to a
 * file or a vector. MatchLogVerifier::audit() reads these event names and keys, so both sides have
 * to change together.
 */
#include "match/MatchLog.h"

namespace kelvora::room {

void MatchLog::commit(const std::string& match, const std::string& game,
                      const std::string& commitment) {
    write({{"match", match}, {"event", "commit"}, {"game", game}, {"commitment", commitment}});
}

void MatchLog::roll(const std::string& match, std::uint64_t number, const std::string& player,
                    int value) {
    write(
        {{"match", match}, {"event", "roll"}, {"n", number}, {"player", player}, {"value", value}});
}

void MatchLog::booster(const std::string& match, const std::string& player, int value) {
    write({{"match", match}, {"event", "booster"}, {"player", player}, {"value", value}});
}

void MatchLog::reveal(const std::string& match, const std::string& seedHex) {
    write({{"match", match}, {"event", "reveal"}, {"seed", seedHex}});
}

FileMatchLog::FileMatchLog(const std::string& path) : out_(path, std::ios::app) {}

void FileMatchLog::write(const nlohmann::ordered_json& entry) {
    std::string line = entry.dump();
    // The entry is turned into text before locking, so other rooms wait only for the append.
    // Holding the lock over text, newline and flush keeps two entries from mixing on one line.
    std::lock_guard lock(mutex_);
    out_ << line << '\n';
    out_.flush();
}

void MemoryMatchLog::write(const nlohmann::ordered_json& entry) {
    std::string line = entry.dump();
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

std::vector<std::string> MemoryMatchLog::lines() const {
    // The copy is made under the lock, so the caller can read it while rooms go on writing.
    std::lock_guard lock(mutex_);
    return lines_;
}

std::string MemoryMatchLog::text() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& l : lines_) out += l + "\n";
    return out;
}

}  // namespace kelvora::room
