/*
 * Holds the process's one channel pointer without owning it; installing replaces the previous one.
 */
#include "core/MessageChannel.h"

namespace {

MessageChannel* g_channel = nullptr;

}  // namespace

MessageChannel* MessageChannel::current() {
    return g_channel;
}

void MessageChannel::install(MessageChannel* channel) {
    g_channel = channel;
}
