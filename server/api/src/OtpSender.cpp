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
    // The local stand-in for an SMS gateway: the code is meant to be seen here.
    std::clog << "otp sent to "
              << line["mobile"].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
              << " (" << type << "): " << otp << std::endl;
    return static_cast<bool>(out);
}

}  // namespace kelvora::api
