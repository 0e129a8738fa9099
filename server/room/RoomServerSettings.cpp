#include "RoomServerSettings.h"

namespace kelvora::room {
namespace {

template <typename T>
void read(const nlohmann::json& config, const char* key, T& out) {
    auto it = config.find(key);
    if (it != config.end() && !it->is_null()) out = it->get<T>();
}

void readSeconds(const nlohmann::json& config, const char* key, std::chrono::seconds& out) {
    long long s = out.count();
    read(config, key, s);
    out = std::chrono::seconds(s);
}

}  // namespace

void RoomServerSettings::apply(const nlohmann::json& config) {
    if (!config.is_object()) return;
    read(config, "bind", bind);
    read(config, "app_key", app_key);
    readSeconds(config, "recovery_allowance_seconds", recovery_allowance);
    readSeconds(config, "connect_deadline_seconds", connect_deadline);
    readSeconds(config, "hold_seat_seconds", hold_seat);
    readSeconds(config, "empty_room_grace_seconds", empty_room_grace);
    readSeconds(config, "idle_timeout_seconds", idle_timeout);
    readSeconds(config, "stats_log_seconds", stats_log);
    read(config, "max_frame_bytes", max_frame_bytes);
    read(config, "max_chat_bytes", max_chat_bytes);
    read(config, "max_queue_bytes", max_queue_bytes);
    read(config, "kept_messages", kept_messages);
    read(config, "kept_bytes", kept_bytes);
    read(config, "frames_per_second", frames_per_second);
    read(config, "frame_burst", frame_burst);
    read(config, "refused_frames_before_close", refused_frames_before_close);
    read(config, "creates_per_minute", creates_per_minute);
    read(config, "failed_joins_per_minute", failed_joins_per_minute);
    if (auto it = config.find("games"); it != config.end() && it->is_object()) games = *it;
}

}  // namespace kelvora::room
