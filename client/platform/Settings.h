// Settings of the client: a JSON file under config/ (client.json by default) whose entries
// the command line may override (--set key=value). No secret is compiled in; keys and
// addresses come from here.
#pragma once

#include <map>
#include <string>

namespace engine {

class Settings {
  public:
    static Settings& global();

    // Reads a settings file (a flat JSON object); false with a message when it cannot.
    bool load(const std::string& path, std::string* error = nullptr);
    void set(const std::string& key, const std::string& value) { values_[key] = value; }
    std::string get(const std::string& key, const std::string& fallback = "") const;
    bool has(const std::string& key) const { return values_.count(key) > 0; }

    // config/client.json of this checkout (KELVORA_CONFIG, else the source tree's).
    static std::string defaultFile();

  private:
    std::map<std::string, std::string> values_;
};

}  // namespace engine
