// Where the client finds its API server and the key it identifies itself with: read from the
// settings file (config/client.json) so no address or key is compiled in.
#pragma once

#include <string>

// The API-related settings of the client.
struct ApiSettings {
    std::string apiBaseUrl;  // scheme and host, e.g. "http://127.0.0.1:8480"
    std::string secondApiBaseUrl;
    std::string uploadsBaseUrl;  // prefix of player pictures
    std::string clientKey;

    // The POST endpoint: the base address followed by "/app/vp3.4/".
    std::string endpoint() const;

    // Reads the keys api_base_url, second_api_base_url, uploads_base_url and client_key from a
    // JSON settings file. Throws std::runtime_error naming the file and the problem.
    static ApiSettings load(const std::string& path);
    static ApiSettings fromJsonText(const std::string& text);

    // The settings in force for this process: those given to setCurrent(), else the engine's
    // settings (config/client.json with command-line overrides), else the default file.
    static ApiSettings current();
    static void setCurrent(ApiSettings settings);
    // Forgets the settings given to setCurrent(), so current() reads the engine's again.
    static void clearCurrent();
};
