#include "platform/Preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

namespace engine {

namespace {

// Writes the whole buffer, retrying short writes and interrupted calls.
bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

Preferences& Preferences::shared() {
    static Preferences store;
    return store;
}

bool Preferences::open(const std::filesystem::path& file) {
    file_ = file;
    entries_ = nlohmann::json::object();
    dirty_ = false;

    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;

    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) {
        // Not readable (permissions): leave the file as it is for someone to look at.
        std::cerr << "Preferences: cannot read " << file.string() << "\n";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
    if (in.bad() || parsed.is_discarded() || !parsed.is_object()) {
        std::filesystem::path aside = file;
        aside += ".broken";
        // Kept for someone to look at; the store starts afresh.
        std::filesystem::rename(file, aside, ec);
        if (ec) {
            std::cerr << "Preferences: malformed " << file.string() << " cannot be moved aside\n";
            return false;
        }
        std::cerr << "Preferences: malformed file moved to " << aside.string() << "\n";
        return true;
    }
    // Only text and integer entries belong here; anything else is dropped.
    for (auto& [key, value] : parsed.items()) {
        if (value.is_string() || value.is_number_integer()) entries_[key] = std::move(value);
    }
    return true;
}

void Preferences::openInMemory() {
    file_.clear();
    entries_ = nlohmann::json::object();
    dirty_ = false;
}

bool Preferences::hasKey(std::string_view key) const {
    return entries_.contains(key);
}

std::string Preferences::getString(std::string_view key, std::string_view fallback) const {
    auto it = entries_.find(key);
    if (it == entries_.end() || !it->is_string()) return std::string(fallback);
    return it->get<std::string>();
}

int Preferences::getInt(std::string_view key, int fallback) const {
    auto it = entries_.find(key);
    if (it == entries_.end() || !it->is_number_integer()) return fallback;
    auto value = it->get<std::int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(value);
}

void Preferences::setString(std::string_view key, std::string_view value) {
    entries_[std::string(key)] = std::string(value);
    dirty_ = true;
}

void Preferences::setInt(std::string_view key, int value) {
    entries_[std::string(key)] = value;
    dirty_ = true;
}

void Preferences::deleteKey(std::string_view key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    entries_.erase(it);
    dirty_ = true;
}

void Preferences::deleteAll() {
    if (entries_.empty()) return;
    entries_ = nlohmann::json::object();
    dirty_ = true;
}

bool Preferences::save() {
    if (!dirty_ || inMemory()) {
        dirty_ = false;
        return true;
    }
    // Invalid UTF-8 in a value must not make the whole commit fail.
    std::string text = entries_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!writeFile(text)) return false;
    dirty_ = false;
    return true;
}

bool Preferences::writeFile(const std::string& text) const {
    std::filesystem::path temp = file_;
    temp += ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::cerr << "Preferences: cannot write " << temp.string() << ": " << std::strerror(errno)
                  << "\n";
        return false;
    }
    bool ok = writeAll(fd, text) && ::fdatasync(fd) == 0;
    int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), file_.c_str()) != 0) {
        savedErrno = errno;
        ok = false;
    }
    if (!ok) {
        std::cerr << "Preferences: cannot save " << file_.string() << ": "
                  << std::strerror(savedErrno) << "\n";
        ::unlink(temp.c_str());
        return false;
    }
    // The folder is not synced: after a power cut the rename may be lost, which leaves the
    // previous file, whole; a second sync per write would double the cost of every commit.
    return true;
}

}  // namespace engine
