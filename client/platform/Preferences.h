// The engine's per-application preferences: text and integer entries by key, kept in
// one JSON object file and committed to storage by an explicit save.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {

// A persistent key-value store with text and integer entries and an atomic explicit save.
// Without a file (the start state, and what tests use) it lives in memory only.
class Preferences {
  public:
    // The process-wide store the client's preference layer writes through.
    static Preferences& shared();

    Preferences() = default;

    // Binds the store to a file (the client's --prefs PATH) and loads it. A missing file
    // gives an empty store, and so does a malformed one, which is first moved aside as
    // "<file>.broken". Returns false (store empty, file left alone) when the file cannot
    // be read or moved aside, so the caller can stop before a save overwrites it.
    bool open(const std::filesystem::path& file);
    // Detaches from any file and empties the store; saves then touch no storage.
    void openInMemory();
    const std::filesystem::path& file() const { return file_; }
    bool inMemory() const { return file_.empty(); }

    bool hasKey(std::string_view key) const;
    // The text entry under the key, or the fallback when missing or not text.
    std::string getString(std::string_view key, std::string_view fallback = "") const;
    // The integer entry under the key, or the fallback when missing or not an integer.
    int getInt(std::string_view key, int fallback = 0) const;
    void setString(std::string_view key, std::string_view value);
    void setInt(std::string_view key, int value);
    void deleteKey(std::string_view key);
    void deleteAll();

    // Commits every change to the file: written to "<file>.tmp" (mode 0600), flushed to
    // disk and renamed over the file, so a crash at any point leaves either the old or the
    // new file whole. Returns false (and keeps the changes pending) when writing fails.
    bool save();

    std::size_t size() const { return entries_.size(); }

  private:
    bool writeFile(const std::string& text) const;

    std::filesystem::path file_;
    nlohmann::json entries_ = nlohmann::json::object();
    bool dirty_ = false;
};

}  // namespace engine
