// Room ids are typeable table codes; typed codes are read forgivingly but strictly.
#include "core/RandomIds.h"

#include <gtest/gtest.h>

#include <set>

namespace kelvora::room {
namespace {

TEST(RandomIds, RoomIdsUseTheUnambiguousAlphabetAndDoNotRepeat) {
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        std::string id = randomRoomId();
        ASSERT_EQ(id.size(), kRoomIdLength);
        for (char c : id) ASSERT_NE(kRoomIdAlphabet.find(c), std::string_view::npos) << id;
        seen.insert(id);
    }
    // The set drops duplicates, so a single repeat among the 2000 ids would make it smaller.
    EXPECT_EQ(seen.size(), 2000u);
}

TEST(RandomIds, TypedCodes) {
    struct Case {
        const char* typed;
        const char* id;  // nullptr: not a room id
    };
    // Case, hyphens and spaces are forgiven. Seven or nine characters are not, nor are 0 and I,
    // which are refused rather than read as similar letters or digits. The last case ends in a
    // two-byte UTF-8 letter.
    const Case cases[] = {
        {"K7PQ2MZX", "K7PQ2MZX"},     {"k7pq-2mzx", "K7PQ2MZX"},
        {" K7PQ 2MZX ", "K7PQ2MZX"},  {"K7PQ2MZ", nullptr},
        {"K7PQ2MZXA", nullptr},       {"K7PQ2MZ0", nullptr},
        {"K7PQ2MZI", nullptr},        {"", nullptr},
        {"K7PQ2MZ\xc3\xa9", nullptr},
    };
    for (const auto& c : cases) {
        auto got = normaliseRoomId(c.typed);
        // EXPECT rather than ASSERT, so one failing code does not hide the results of those after
        // it.
        if (c.id)
            EXPECT_EQ(got, std::optional<std::string>(c.id)) << c.typed;
        else
            EXPECT_FALSE(got) << c.typed;
    }
}

}  // namespace
}  // namespace kelvora::room
