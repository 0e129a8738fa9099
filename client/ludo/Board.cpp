/*
 * Finds the board's cells by number, dresses the board in the local player's colours and spreads
 * out gotis that share a cell. Awake gathers the cell objects into a list indexed by number, and
 * findCell looks there first for the seats' moves and the layout pass. A room message leads to
 * showColours once the local player's entry is found. The layout pass is static and keeps no state
 * between calls, working from the position and cell number stored in each goti.
 */
#include "ludo/Board.h"

#include <nlohmann/json.hpp>
#include <string>

#include "core/GameDelegate.h"
#include "core/PreferenceKeys.h"
#include "core/SecurePlayerPrefs.h"
#include "ludo/CellScript.h"
#include "ludo/GotiScript.h"
#include "matchlink/MatchMessage.h"
#include "matchlink/MatchTags.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace {

// Walks the whole tree below the board, growing the list to the highest number met. When two cells
// have the same number the first one found stays; slot 0 and numbers without a cell stay null.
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

// A null cell leaves the goti where it stands.
void placeOn(engine::GameObject& goti, engine::GameObject* cell, engine::Vec2 shift = {}) {
    if (cell) goti.setWorldPosition(cell->worldPosition() + shift);
}

}  // namespace

Board::Board() {
    needs({"BoardImage"});
}

void Board::Awake() {
    cells_.clear();
    collectCells(gameObject(), cells_);
}

void Board::OnEnable() {
    // A second enable without a disable in between must not subscribe the handler twice.
    if (!subscriptions_.empty()) return;
    subscriptions_.add(GameDelegate::onRecivedMassage.subscribe(this, &Board::onRecivedMassage));
}

void Board::OnDisable() {
    subscriptions_.clear();
}

void Board::OnDestroy() {
    cells_.clear();
}

// Only the first entry with the local id counts. A colour that cannot be read becomes 0, which
// showColours ignores.
void Board::onRecivedMassage(const std::string&, const std::string& msg) {
    auto m = MatchMessage::parse(msg);
    if (!m || !m->is(MatchTags::ROOM_INFO)) return;
    auto players = m->list(MatchTags::ROOM_DATA);
    if (!players) return;
    const std::string local = SecurePlayerPrefs::GetString(PreferenceKeys::PLAYER_ID);
    for (const auto& p : *players) {
        if (!p.is_object() || !p.contains("PLAYER_ID")) continue;
        if (MatchMessage::textOf(p["PLAYER_ID"]).value_or("") != local) continue;
        if (p.contains("COLOR")) showColours(MatchMessage::integerOf(p["COLOR"]).value_or(0));
        return;
    }
}

// The picture of a colour has that colour at the bottom and the others clockwise after it
// in play order, the order in which seats are given colours relative to the local one
// ("seats" in the scene data: seat object -> steps after the local colour).
void Board::showColours(int localColor) {
    static const char* const kColourNames[] = {"red", "green", "yellow", "blue"};
    if (localColor < 1 || localColor > 4) return;
    if (engine::GameObject* picture = ref("BoardImage"))
        if (picture->image())
            picture->image()->sprite = std::string("Ludo/board_") + kColourNames[localColor - 1];
    const nlohmann::json& seats = field("seats");
    if (!seats.is_object()) return;
    for (const auto& [seatName, offset] : seats.items()) {
        engine::GameObject* seat = engine().findAny(seatName);
        if (!seat || !offset.is_number_integer()) continue;
        // Colours count from 1 but the name table from 0. For local colour 3 (yellow) and an
        // offset of 2, (3 - 1 + 2) % 4 is 0, so that seat gets red.
        const int colour = (localColor - 1 + offset.get<int>()) % 4;
        const std::string sprite = std::string("Ludo/goti_") + kColourNames[colour];
        for (int n = 1; n <= 4; ++n)
            if (engine::GameObject* g = seat->findDescendant("Goti" + std::to_string(n)))
                if (g->image()) g->image()->sprite = sprite;
        if (engine::GameObject* mark = seat->findDescendant("ColourMark"))
            if (mark->image()) mark->image()->sprite = sprite;
    }
}

// May return nullptr for a number in range too, when the board has a gap there.
engine::GameObject* Board::cell(int number) const {
    if (number <= 0 || number >= static_cast<int>(cells_.size())) return nullptr;
    return cells_[number];
}

engine::GameObject* Board::findCell(engine::Engine& engine, int number) {
    if (number <= 0) return nullptr;
    if (engine::GameObject* boardObject = engine.findAny("Board"))
        if (auto* board = boardObject->controller<Board>())
            if (engine::GameObject* c = board->cell(number)) return c;
    // Reached when there is no "Board" object, when it has no Board controller, or when its list
    // lacks the number.
    return engine.find(std::to_string(number));
}

// The four shifts of 12.8 units go to the four corners around the cell's centre; a fifth goti and
// later ones stay in the centre.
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

// Works in two passes, because a goti can only be shrunk once the total on its cell is known. The
// first pass restores full size and the plain cell position, so repeated calls give the same
// layout.
void Board::layoutStacks(engine::Engine& engine) {
    std::vector<GotiScript*> gotis;
    for (engine::GameObject* obj : engine.findAllWithTag("Goti"))
        if (auto* g = obj->controller<GotiScript>()) gotis.push_back(g);

    // One slot more than the highest cell number, so that the number itself is the index.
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
        // Counting up before the call makes the shift 1-based: three gotis on one cell get shifts
        // 1, 2 and 3 in the order found.
        placeOn(obj, findCell(engine, n), stackOffset(++seen[n]));
    }
}
