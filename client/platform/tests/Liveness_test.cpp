#include "platform/Liveness.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Callbacks handed out run while their owner lives; after reset() or the owner's end they
// do nothing, and callbacks handed out after a reset work again.
TEST(Liveness, CallbacksStopWithTheirOwner) {
    std::string heard;
    std::function<void(bool, const std::string&)> early, late, orphan;
    {
        engine::Liveness life;
        early =
            life.reply([&](bool ok, const std::string& text) { heard += (ok ? "+" : "-") + text; });
        early(true, "a");
        life.reset();
        early(true, "b");
        late = life.reply([&](bool, const std::string& text) { heard += "late" + text; });
        late(false, "c");
        engine::Liveness copy = life;  // a copy owns callbacks of its own
        orphan =
            copy.wrap<bool, const std::string&>([&](bool, const std::string&) { heard += "!"; });
    }
    late(true, "d");
    orphan(true, "e");
    EXPECT_EQ(heard, "+alatec");
}

}  // namespace
