// Delivery of one-time passwords; the local sender writes them to an outbox file and the log.
#pragma once

#include <mutex>
#include <string>

namespace kelvora::api {

// Sends a code to a mobile number (an SMS gateway in production).
class OtpSender {
  public:
    virtual ~OtpSender() = default;
    // `type` is the purpose ("SIGN_UP", "FORGET_PASSWORD"). Returns false when it could not send.
    virtual bool send(const std::string& mobile, const std::string& otp,
                      const std::string& type) = 0;
};

// Appends one JSON line {"mobile","otp","type"} per code to a file and logs the delivery
// (without the code).
class OutboxOtpSender : public OtpSender {
  public:
    explicit OutboxOtpSender(std::string path);
    bool send(const std::string& mobile, const std::string& otp, const std::string& type) override;

  private:
    std::string path_;
    std::mutex mutex_;
};

}  // namespace kelvora::api
