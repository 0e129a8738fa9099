/*
 * Maps cell numbers to scene objects and spreads gotis that share a cell. Awake indexes the
 * board's children by name, and findCell asks that index first. layoutStacks builds on it in two
 * steps: gotis in play go back to full size on their cells, then those on a crowded cell are
 * shrunk and shifted. It works in world points; localFor converts such a point for code that sets
 * local positions.
 */
#include "snakes/SnakeBoard.h"

#include <map>

#include "matchlink/MatchLink.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "snakes/GotiScri.h"

namespace {

// Returns 0 for a name that is not a cell: "Index1", "0" and "101" all give 0, while "7" and "007"
// give 7. The limit of three characters also keeps std::stoi from overflowing.
int cellNumber(const std::string& name) {
    if (name.empty() || name.size() > 3) return 0;
    for (char c : name)
        if (c < '0' || c > '9') return 0;
    const int n = std::stoi(name);
    return n >= 1 && n <= SnakeBoard::kLastCell ? n : 0;
}

}  // namespace

void SnakeBoard::Awake() {
    // One slot more than there are cells, so the number itself is the index and slot 0 stays
    // empty. If two children carry the same number, the first one keeps the slot.
    cells_.assign(kLastCell + 1, nullptr);
    for (const auto& child : gameObject().children())
        if (int n = cellNumber(child->name()); n > 0 && !cells_[n]) cells_[n] = child.get();
}

engine::GameObject* SnakeBoard::cell(int number) const {
    // Comparing with the size also covers a board whose Awake has not run yet: its list is empty,
    // so no number is in range.
    if (number < 1 || number >= static_cast<int>(cells_.size())) return nullptr;
    return cells_[number];
}

engine::GameObject* SnakeBoard::findCell(engine::Engine& engine, int number) {
    if (number < 1 || number > kLastCell) return nullptr;
    engine::GameObject* boardObject = engine.findAny("SnakeBoard");
    if (!boardObject) return nullptr;
    // The booster's value buttons share the names "1" to "6": only the board's cells count.
    if (auto* board = boardObject->controller<SnakeBoard>(); board && board->cell(number))
        return board->cell(number);
    // Reached when the index has no such cell or the object has no SnakeBoard controller; the
    // search stays below the board, away from namesakes elsewhere.
    return boardObject->findDescendant(std::to_string(number));
}

engine::GameObject* SnakeBoard::findSpot(engine::Engine& engine, const std::string& name) {
    return engine.findAny(name);
}

engine::Vec2 SnakeBoard::stackOffset(int k) {
    // 0.1 of 128 is 12.8 canvas units. As y grows downwards, the first goti moves up and left and
    // the second down and right.
    constexpr float d = 0.1f * kWorldUnit;
    switch (k) {
        case 1:
            return {-d, -d};
        case 2:
            return {d, d};
        case 3:
            return {-d, d};
        case 4:
            return {d, -d};
        default:
            return {0, 0};
    }
}

// Cell 100 is never spread: a goti there has finished. The place counter of a cell counts
// every goti on the board, on that cell or not, in tag order.
void SnakeBoard::layoutStacks(engine::Engine& engine) {
    std::vector<GotiScri*> gotis;
    for (engine::GameObject* o : engine.findAllWithTag("Goti"))
        if (auto* g = o->controller<GotiScri>()) gotis.push_back(g);
    std::map<int, int> count;
    for (GotiScri* g : gotis) {
        engine::GameObject& o = g->gameObject();
        // Reset before the checks below, so a goti that has left a shared cell or finished gets
        // its full size back.
        o.transform.scale = {1, 1};
        // These two keep their place: one still stands where the scene put it, the other may
        // already be on its finish spot.
        if (g->currentPosition == -1 || g->currentPosition == kLastCell) continue;
        if (g->CellNumber >= 1)
            if (engine::GameObject* c = findCell(engine, g->CellNumber))
                o.setWorldPosition(c->worldPosition());
    }
    for (GotiScri* g : gotis)
        if (g->CellNumber >= 1 && g->CellNumber < kLastCell) ++count[g->CellNumber];
    for (const auto& [c, n] : count) {
        if (n < 2) continue;
        engine::GameObject* cellObject = findCell(engine, c);
        // With gotis on cells 5, 9 and 5 in tag order, the counter runs 1, 2, 3: the first on cell
        // 5 is shifted by (-12.8, -12.8) and the other, being third, by (-12.8, 12.8).
        int k = 1;
        for (GotiScri* g : gotis) {
            if (g->currentPosition == -1) continue;
            if (g->CellNumber == c && cellObject) {
                engine::GameObject& o = g->gameObject();
                o.transform.scale = {0.5f, 0.5f};
                o.setWorldPosition(cellObject->worldPosition() + stackOffset(k));
            }
            ++k;
        }
    }
}

namespace snakes {

MatchLink* matchLink(engine::Engine& engine) {
    engine::GameObject* canvas = engine.findAny("Canvas");
    return canvas ? canvas->controller<MatchLink>() : nullptr;
}

// The world distance is divided by the parent's world scale: with a parent at scale 2, a target
// 100 units away is a local shift of 50. On an axis with scale 0 the coordinate stays as it is,
// which avoids a division by zero.
engine::Vec2 localFor(const engine::GameObject& obj, engine::Vec2 world) {
    const engine::Vec2 delta = world - obj.worldPosition();
    const engine::GameObject* parent = obj.parent();
    const engine::Vec2 scale = parent ? parent->worldScale() : engine::Vec2{1, 1};
    return {obj.transform.position.x + (scale.x != 0 ? delta.x / scale.x : 0),
            obj.transform.position.y + (scale.y != 0 ? delta.y / scale.y : 0)};
}

}  // namespace snakes
