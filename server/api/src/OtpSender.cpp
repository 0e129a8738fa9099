#include "OtpSender.h"

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

namespace kelvora::api {

OutboxOtpSender::OutboxOtpSender(std::string path) : path_(std::move(path)) {}

bool OutboxOtpSender::send(const std::string& mobile, const std::string& otp,
                           const std::string& type) {
    nlohmann::ordered_json line = {{"mobile", mobile}, {"otp", otp}, {"type", type}};
    std::lock_guard lock(mutex_);
    std::ofstream out(path_, std::ios::app);
    if (!out) return false;
    out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    out.flush();
    // The code itself stays out of the log; the outbox plays the part of the phone.
    std::clog << "one-time password (" << type << ") for "
              << line["mobile"].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
              << " written to " << path_ << std::endl;
    return static_cast<bool>(out);
}

}  // namespace kelvora::api
