// The reply envelope {"status", "message", "data"} of every operation.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace kelvora::api {

// One operation's outcome. `raw`, when set, is the whole pre-rendered body.
struct Reply {
    std::string status = "OK";
    std::string message;
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    std::string raw;

    static Reply ok(std::string message = "") {
        Reply r;
        r.message = std::move(message);
        return r;
    }
    static Reply fail(std::string status, std::string message) {
        Reply r;
        r.status = std::move(status);
        r.message = std::move(message);
        return r;
    }
    // Text from users may hold broken UTF-8; it is replaced rather than refused.
    std::string body() const;
};

// Thrown inside a transaction to roll it back and answer with `reply`.
struct Refused {
    Reply reply;
};

// Renders a JSON value, replacing invalid UTF-8.
std::string renderJson(const nlohmann::ordered_json& value);

}  // namespace kelvora::api
