/*
 * Copies the entries of a parsed JSON object over settings that already hold their defaults, one
 * key at a time. Plain values go through a typed read, durations through a second helper that uses
 * the first, so both treat absent keys alike.
 */
#include "host/SettingsFile.h"

namespace kelvora::room {
namespace {

template <typename T>
void read(const nlohmann::json& config, const char* key, T& out) {
    auto it = config.find(key);
    // A missing or null entry leaves the default in place. A value that cannot convert to T
    // throws, and that ends the whole pass with the earlier keys already applied.
    if (it != config.end() && !it->is_null()) out = it->get<T>();
}

void readSeconds(const nlohmann::json& config, const char* key, std::chrono::seconds& out) {
    // Starts from the current value so that an absent key writes the same duration back: 30 s
    // stays 30 s, while an entry of 12 gives 12 s. A fraction is cut, 1.9 becoming 1 s.
    long long s = out.count();
    read(config, key, s);
    out = std::chrono::seconds(s);
}

}  // namespace

void applySettingsFile(RoomServerSettings& settings, const nlohmann::json& config) {
    // An array, a scalar or null changes nothing and raises no error.
    if (!config.is_object()) return;
    read(config, "bind", settings.bind);
    read(config, "threads", settings.threads);
    read(config, "app_key", settings.app_key);
    read(config, "redis", settings.redis);
    read(config, "redis_password", settings.redis_password);
    read(config, "node", settings.node);
    read(config, "public_host", settings.public_host);
    read(config, "tls_certificate", settings.tls_certificate);
    read(config, "tls_key", settings.tls_key);
    readSeconds(config, "recovery_allowance_seconds", settings.recovery_allowance);
    readSeconds(config, "settle_dead_node_seconds", settings.settle_dead_node);
    readSeconds(config, "takeover_seconds", settings.takeover);
    readSeconds(config, "relay_hold_seconds", settings.relay_hold);
    readSeconds(config, "connect_deadline_seconds", settings.connect_deadline);
    readSeconds(config, "hold_seat_seconds", settings.hold_seat);
    readSeconds(config, "empty_room_grace_seconds", settings.empty_room_grace);
    readSeconds(config, "idle_timeout_seconds", settings.idle_timeout);
    readSeconds(config, "stats_log_seconds", settings.stats_log);
    read(config, "max_frame_bytes", settings.max_frame_bytes);
    read(config, "max_chat_bytes", settings.max_chat_bytes);
    read(config, "max_queue_bytes", settings.max_queue_bytes);
    read(config, "batched_sends", settings.batched_sends);
    read(config, "kept_messages", settings.kept_messages);
    read(config, "kept_bytes", settings.kept_bytes);
    read(config, "frames_per_second", settings.frames_per_second);
    read(config, "frame_burst", settings.frame_burst);
    read(config, "refused_frames_before_close", settings.refused_frames_before_close);
    read(config, "creates_per_minute", settings.creates_per_minute);
    read(config, "failed_joins_per_minute", settings.failed_joins_per_minute);
    // Replaces the whole value rather than merging into it; anything but an object is skipped
    // without throwing.
    if (auto it = config.find("games"); it != config.end() && it->is_object()) settings.games = *it;
}

}  // namespace kelvora::room
