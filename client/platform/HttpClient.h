// Non-blocking HTTP for the main loop: form POSTs and downloads over libcurl's multi
// interface, advanced by poll() once per frame, completions delivered as callbacks from
// inside poll() on the calling (main) thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Ordered text fields of a form, sent in this order.
using HttpFields = std::vector<std::pair<std::string, std::string>>;

// Limits applied to one request; the defaults suit API calls.
struct HttpLimits {
    long connectTimeoutMs = 10'000;
    long totalTimeoutMs = 30'000;
    std::size_t maxBodyBytes = 4u << 20;
};

// The outcome of one request as the caller sees it.
struct HttpResponse {
    bool ok = false;          // transport succeeded and the server answered 2xx
    long httpStatus = 0;      // 0 when no HTTP answer arrived
    std::string body;         // reply body (also kept for non-2xx answers)
    std::string error;        // why ok is false; "" when ok
    std::string contentType;  // as sent by the server
};

// One libcurl multi handle shared by every request of the process's main loop.
class HttpClient {
  public:
    using RequestId = std::uint64_t;
    using Completion = std::function<void(const HttpResponse&)>;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // POSTs the fields as application/x-www-form-urlencoded. The completion runs from a later
    // poll(); a refused address completes with ok false there as well, never synchronously.
    RequestId postForm(const std::string& url, const HttpFields& fields, Completion done,
                       HttpLimits limits = {});

    // GETs a resource such as a picture, with its own size and time limits.
    RequestId get(const std::string& url, Completion done, HttpLimits limits = downloadLimits());

    // Drops a request; its completion never runs. Unknown ids are ignored.
    void cancel(RequestId id);

    // Advances every transfer without waiting and runs the completions of those that ended,
    // in the order they ended. Safe to call from inside a completion (it then does nothing).
    void poll();

    std::size_t inFlight() const;

    // Limits for picture downloads: small bodies, short waits.
    static HttpLimits downloadLimits();

    // "a=1&b=x%20y": each name and value percent-encoded, fields in order.
    static std::string encodeForm(const HttpFields& fields);

    // Cleartext HTTP is only for this machine; anything else must be HTTPS. Picture
    // downloads (GET) may also use plain http anywhere: pictures carry no secret and are
    // checked before they are shown. Returns "" when the address is acceptable, otherwise
    // the reason.
    static std::string checkAddress(const std::string& url, bool cleartextAnywhere = false);

  private:
    struct Transfer;
    RequestId start(std::unique_ptr<Transfer> t);
    RequestId refuse(std::unique_ptr<Transfer> t, const std::string& why);

    void* multi_ = nullptr;
    RequestId nextId_ = 1;
    bool polling_ = false;
    std::map<RequestId, std::unique_ptr<Transfer>> transfers_;
    std::vector<std::pair<RequestId, HttpResponse>> refused_;  // delivered on the next poll
    std::set<RequestId> cancelledInDelivery_;
};

}  // namespace engine
