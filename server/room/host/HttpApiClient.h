// HttpApiClient: the internal API operations over HTTP POST of form fields, asynchronous on
// the server's event loop, with a bound on requests in flight. Connections to the API server
// are kept alive and reused, so a token check costs a request, not a TCP handshake.
#pragma once

#include <memory>
#include <string>

#include "core/ApiClient.h"

namespace boost::asio {
class io_context;
}

namespace kelvora::room {

class HttpApiClient : public ApiClient {
  public:
    // `base_url` like "http://127.0.0.1:8480/app/v2.7/"; throws std::invalid_argument otherwise.
    HttpApiClient(boost::asio::io_context& io, const std::string& base_url, std::string server_key);
    ~HttpApiClient() override;
    void call(std::string tag, ApiFields fields,
              std::function<void(const ApiReply&)> done) override;

    // Requests waiting or in flight.
    std::size_t pending() const;

    static std::string formEncode(const ApiFields& fields);

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace kelvora::room
