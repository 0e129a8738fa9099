#include "ludo/LudoPath.h"

#include <array>
#include <utility>

namespace ludo {

namespace {

// The start cells lie 13 apart in clockwise order: Player2 (top), Player4 (right),
// Player1 (bottom), Player3 (left).
constexpr std::array<std::pair<std::string_view, LudoPath>, 4> kPaths{{
    {"Player1", {28, 65, 70}},
    {"Player2", {2, 53, 58}},
    {"Player3", {41, 71, 76}},
    {"Player4", {15, 59, 64}},
}};

}  // namespace

std::optional<LudoPath> pathFor(std::string_view seatTag) {
    for (const auto& [tag, path] : kPaths)
        if (tag == seatTag) return path;
    return std::nullopt;
}

int cellOf(int initialPosition, int homeEntryPoint, int position) {
    if (position < 0 || position > kHomeStep) return -1;
    if (position > kLastTrackStep) return homeEntryPoint + position - (kLastTrackStep + 1);
    int s = initialPosition + position;
    return s > kTrackCells ? s - kTrackCells : s;
}

}  // namespace ludo
