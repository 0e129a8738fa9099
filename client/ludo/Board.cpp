#include "Board.h"

#include <string>

#include "CellScript.h"
#include "Engine.h"
#include "GameObject.h"
#include "GotiScript.h"

namespace {

void collectCells(engine::GameObject& obj, std::vector<engine::GameObject*>& cells) {
    for (const auto& child : obj.children()) {
        // The number comes from the name: the cells may wake after the board.
        int n = child->controller<CellScript>() ? CellScript::numberOf(child->name()) : 0;
        if (n > 0) {
            if (static_cast<int>(cells.size()) <= n) cells.resize(n + 1);
            if (!cells[n]) cells[n] = child.get();
        }
        collectCells(*child, cells);
    }
}

void placeOn(engine::GameObject& goti, engine::GameObject* cell, engine::Vec2 shift = {}) {
    if (cell) goti.setWorldPosition(cell->worldPosition() + shift);
}

}  // namespace

void Board::Awake() {
    cells_.clear();
    collectCells(gameObject(), cells_);
}

void Board::OnDestroy() {
    cells_.clear();
}

engine::GameObject* Board::cell(int number) const {
    if (number <= 0 || number >= static_cast<int>(cells_.size())) return nullptr;
    return cells_[number];
}

engine::GameObject* Board::findCell(engine::Engine& engine, int number) {
    if (number <= 0) return nullptr;
    if (engine::GameObject* boardObject = engine.findAny("Board"))
        if (auto* board = boardObject->controller<Board>())
            if (engine::GameObject* c = board->cell(number)) return c;
    return engine.find(std::to_string(number));
}

engine::Vec2 Board::stackOffset(int a) {
    constexpr float d = 0.1f * kWorldUnit;
    switch (a) {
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

void Board::layoutStacks(engine::Engine& engine) {
    std::vector<GotiScript*> gotis;
    for (engine::GameObject* obj : engine.findAllWithTag("Goti"))
        if (auto* g = obj->controller<GotiScript>()) gotis.push_back(g);

    std::array<int, kLastStackCell + 1> count{};
    for (GotiScript* g : gotis) {
        engine::GameObject& obj = g->gameObject();
        obj.transform.scale = {1, 1};
        if (g->currentPosition == -1) continue;
        placeOn(obj, findCell(engine, g->CellNumber));
        if (g->CellNumber >= 1 && g->CellNumber <= kLastStackCell) ++count[g->CellNumber];
    }
    std::array<int, kLastStackCell + 1> seen{};
    for (GotiScript* g : gotis) {
        int n = g->CellNumber;
        if (g->currentPosition == -1 || n < 1 || n > kLastStackCell || count[n] < 2) continue;
        engine::GameObject& obj = g->gameObject();
        obj.transform.scale = {0.5f, 0.5f};
        placeOn(obj, findCell(engine, n), stackOffset(++seen[n]));
    }
}
