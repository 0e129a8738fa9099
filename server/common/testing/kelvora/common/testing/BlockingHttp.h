// A blocking HTTP client for server tests: one request at a time, the answer's status
// (0 when nothing answered) and body. Never linked into a server.
#pragma once

#include <string>

namespace kelvora::common::testing {

struct HttpResult {
    long status = 0;
    std::string body;
};

// POST of an already encoded form body, or GET; gives up after timeoutSeconds.
HttpResult blockingPost(const std::string& url, const std::string& body, long timeoutSeconds);
HttpResult blockingGet(const std::string& url, long timeoutSeconds);

}  // namespace kelvora::common::testing
