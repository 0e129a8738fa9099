// The state of a match in play written out as JSON, and a fresh referee going on from it: what
// lets a match whose server is gone be finished by another node of the cluster.
#include <algorithm>

#include "match/RefereeText.h"
#include "match/TurnReferee.h"

namespace kelvora::room {

namespace {

// Written by snapshot() and compared for equality in restore(), so a layout change that an older
// reader would misread needs a new number; a match written under another number is refused, not
// converted.
constexpr int kSnapshotVersion = 1;

// Copies one value out of the JSON and returns false when the key is missing or its value cannot
// be converted to T. In both cases out keeps what it held before, so a caller may ignore the
// result and let its default stand.
template <typename T>
bool read(const nlohmann::json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end()) return false;
    try {
        out = it->get<T>();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

}  // namespace

// Gives null when there is no match another server could go on with: not in play, already stopping
// (onServerStopping() refunds the fees), no dice or current player, or a board that cannot be
// written. restore() refuses null, since it is not an object.
nlohmann::json TurnReferee::snapshot() const {
    if (phase_ != Phase::Playing || stopping_ || !dice_ || current_ < 0) return nullptr;
    nlohmann::json board = boardSnapshot();
    if (board.is_null()) return nullptr;
    nlohmann::json seats = nlohmann::json::array();
    for (const auto& p : players_) {
        seats.push_back({{"id", p.id},
                         {"name", p.name},
                         {"image", p.image},
                         {"played", p.played},
                         {"won", p.won},
                         {"coin", p.coin},
                         {"computer", p.computer},
                         {"color", p.color},
                         {"in_match", p.in_match},
                         {"fee_taken", p.fee_taken},
                         {"misses", p.misses},
                         {"boosters", p.boosters},
                         {"turns", p.turns_taken}});
    }
    // The turn's end is a steady_clock time, which means nothing on another machine, so the time
    // left is written instead: a turn ending in 7.2 seconds gives 7200, an overdue one 0. Zero
    // also stands for no timer.
    long long turn_left = 0;
    if (turn_timer_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            turn_ends_ - std::chrono::steady_clock::now());
        turn_left = std::max<long long>(0, left.count());
    }
    // The seed is not yet revealed to the players, and with the roll count it determines every
    // coming roll, so a snapshot must stay between servers.
    return {{"version", kSnapshotVersion},
            {"game", game_},
            {"match", match_id_},
            {"terms",
             {{"mode", static_cast<int>(terms_->mode)},
              {"seats", terms_->seats},
              {"entry_fee", terms_->entry_fee},
              {"prize", terms_->prize}}},
            {"players", seats},
            {"out", out_order_},
            {"current", current_},
            {"step", step_ == Step::Rolling ? "rolling" : "choosing"},
            {"rolled", rolled_},
            {"values", values_},
            {"announced", announced_},
            {"booster_active", booster_active_},
            {"bonus_turns", bonus_turns_},
            {"seed", dice_->seedHex()},
            {"rolls", dice_->count()},
            {"commitment", dice_->commitmentHex()},
            {"turn_left_ms", turn_left},
            {"board", std::move(board)}};
}

// Reads and checks into locals first, so a refusal before players_ is filled leaves the referee as
// it was. It needs a waiting referee with terms and no players. Nothing is sent to members here;
// resync() gives the position to those who return.
bool TurnReferee::restore(const nlohmann::json& snap) {
    if (!snap.is_object() || phase_ != Phase::Waiting || !players_.empty() || !terms_) return false;
    int version = 0;
    std::string game, match, seed_hex, commitment, step;
    std::uint64_t rolls = 0;
    nlohmann::json terms, seats, board;
    if (!read(snap, "version", version) || version != kSnapshotVersion ||
        !read(snap, "game", game) || game != game_ || !read(snap, "match", match) ||
        match.empty() || !read(snap, "seed", seed_hex) || !read(snap, "rolls", rolls) ||
        !read(snap, "commitment", commitment) || !read(snap, "step", step) ||
        !read(snap, "terms", terms) || !read(snap, "players", seats) || !seats.is_array() ||
        !read(snap, "board", board))
        return false;
    // The table's terms come from the room's properties and this server's settings: a server
    // that would price the table differently does not take the match over.
    if (terms.value("mode", 0) != static_cast<int>(terms_->mode) ||
        terms.value("seats", 0) != terms_->seats ||
        terms.value("entry_fee", -1LL) != terms_->entry_fee ||
        terms.value("prize", -1LL) != terms_->prize)
        return false;
    DiceSeed seed{};
    // Hashing the seed again shows that it belongs to the stored commitment; a damaged seed would
    // otherwise give rolls that do not match what the players were promised.
    if (!FairDice::parseSeedHex(seed_hex, seed) || FairDice::commitmentOf(seed) != commitment)
        return false;
    if (static_cast<int>(seats.size()) != terms_->seats) return false;

    std::vector<Player> players;
    for (const auto& s : seats) {
        Player p;
        if (!s.is_object() || !read(s, "id", p.id) || p.id.empty()) return false;
        // Only the id is required; any other missing field keeps the default of Player.
        read(s, "name", p.name);
        read(s, "image", p.image);
        read(s, "played", p.played);
        read(s, "won", p.won);
        read(s, "coin", p.coin);
        read(s, "computer", p.computer);
        read(s, "color", p.color);
        read(s, "in_match", p.in_match);
        read(s, "fee_taken", p.fee_taken);
        read(s, "misses", p.misses);
        read(s, "boosters", p.boosters);
        read(s, "turns", p.turns_taken);
        p.requested = true;
        players.push_back(std::move(p));
    }
    int current = -1;
    std::vector<int> out, rolled, values;
    int announced = 0, bonus = 0;
    bool booster = false;
    long long turn_left = 0;
    read(snap, "current", current);
    read(snap, "out", out);
    read(snap, "rolled", rolled);
    read(snap, "values", values);
    read(snap, "announced", announced);
    read(snap, "booster_active", booster);
    read(snap, "bonus_turns", bonus);
    read(snap, "turn_left_ms", turn_left);
    int n = static_cast<int>(players.size());
    // Seats index players_ once the match goes on, so with four players only 0 to 3 pass, here and
    // in the list of those already out.
    if (current < 0 || current >= n || (step != "rolling" && step != "choosing")) return false;
    for (int seat : out)
        if (seat < 0 || seat >= n) return false;

    players_ = std::move(players);
    resetBoard(n);
    // phase_ is still Waiting at this point, so emptying players_ again leaves the referee able to
    // accept another restore().
    if (!restoreBoard(board)) {
        players_.clear();
        return false;
    }
    match_id_ = match;
    out_order_ = std::move(out);
    current_ = current;
    step_ = step == "rolling" ? Step::Rolling : Step::Choosing;
    rolled_ = std::move(rolled);
    values_ = std::move(values);
    announced_ = announced;
    booster_active_ = booster;
    bonus_turns_ = bonus;
    // The same seed and counter: the rolls go on from where the clients saw them, under the
    // commitment they were shown at the deal.
    dice_ = std::make_unique<FairDice>(seed, rolls);
    phase_ = Phase::Playing;
    ++step_serial_;
    ctx_.setJoinable(false);
    log_->commit(match_id_, game_, dice_->commitmentHex());
    // This server now owes the fees taken: its journal gives them back if it goes too.
    std::vector<std::string> paid;
    for (const auto& p : players_)
        if (!p.computer && p.fee_taken) paid.push_back(p.id);
    money_.adoptFees(match_id_, paid);
    // With a 20 second turn, 7200 left runs for 7.2 seconds, while 0 or anything above 20000 gets
    // the full turn.
    if (settings_.turn_seconds > 0) {
        auto full = after(settings_.turn_seconds);
        auto left = std::chrono::milliseconds(turn_left);
        startTurnTimer(left.count() > 0 && left < full ? left : full);
    }
    // The computer's own timer is not in the snapshot; without a new one its turn would just wait
    // for the turn timer.
    scheduleComputer();
    ctx_.log("match " + match_id_ + " taken over at roll " + std::to_string(rolls));
    return true;
}

}  // namespace kelvora::room
