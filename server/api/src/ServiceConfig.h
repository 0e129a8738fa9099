// What clients are told about the service (switches, texts, room servers, offers, prizes),
// read from config/service.json and pre-rendered for the session reply.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelvora::api {

// One parsed, checked copy of the service file.
struct ServiceConfig {
    std::string gameConstrainsJson;
    std::string gameInfoJson;
    // The parts of gameInfoJson, for a reply that names other room servers: the offers array,
    // each configured server object and the JSON text of its key.
    std::string offersJson;
    std::string ludoServerJson, snakeServerJson;
    std::string ludoKeyJson, snakeKeyJson;
    std::string ludoDataJson;
    std::string snakeDataJson;
    int64_t referralCoins = 0;
    std::vector<std::string> leaderBoardPrizes;

    // Parses and checks the text; throws std::runtime_error naming the first problem.
    static std::shared_ptr<const ServiceConfig> parse(const std::string& text);
    static std::shared_ptr<const ServiceConfig> load(const std::string& path);
};

// The live service configuration; re-reads the file when its modification time changes.
class ServiceConfigSource {
  public:
    explicit ServiceConfigSource(std::string path);
    std::shared_ptr<const ServiceConfig> current() const;
    // Re-reads the file if it changed; a bad file keeps the previous copy. Returns an error
    // text when the file was refused, "" otherwise.
    std::string refresh();

  private:
    std::string path_;
    mutable std::mutex mutex_;
    std::shared_ptr<const ServiceConfig> config_;
    int64_t stamp_ = 0;
};

}  // namespace kelvora::api
