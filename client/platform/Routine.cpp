/*
 * Clears the old wait, runs the coroutine to its next one and rethrows what escaped.
 */
#include "platform/Routine.h"

namespace engine {

void Routine::resume() {
    if (done()) return;
    handle_.promise().wait = {};
    handle_.resume();
    if (auto e = handle_.promise().error) {
        handle_.promise().error = nullptr;
        std::rethrow_exception(e);
    }
}

}  // namespace engine
