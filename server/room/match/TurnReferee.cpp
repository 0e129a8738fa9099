/*
 * Turns member events, client messages, fee replies and timer callbacks into one match per room.
 * `phase_` decides what each may do: a table fills while Waiting, fees are taken in Booking, turns
 * run in Playing, and Finished or Refused take no moves. Within a turn the path is `startTurn`,
 * `announceRoll`, `rollDone`, then `offerMoves` and `handleSelect` until the values are used up,
 * and `endTurn` picks the next seat. A match ends through `afterResult`, which reveals the seed
 * and settles the money, or through `onServerStopping`, which refunds the fees.
 */
#include "match/TurnReferee.h"

#include <algorithm>
#include <filesystem>

#include "match/RefereeText.h"
#include "match/SharedFiles.h"

namespace kelvora::room {

using namespace referee_detail;

namespace {

const char* const kComputerNames[] = {"Computer Aarav", "Computer Diya", "Computer Kabir"};

// The server's match log: the one its rooms share, else the file the settings name (opened
// once for every room of the server).
std::shared_ptr<MatchLog> matchLogOf(MatchServices& services, const std::string& game,
                                     const MatchSettings& settings) {
    // The first room to get here fixes the log for all rooms sharing these services; later rooms
    // return at this line, and their own `match_log` setting is not looked at.
    if (services.match_log) return services.match_log;
    std::string path =
        settings.match_log.empty() ? "var/room/" + game + "-matches.log" : settings.match_log;
    // Passing `ec` makes `create_directories` report a failure through it instead of throwing. A
    // bare file name such as "m.log" has an empty parent path and skips the step.
    std::error_code ec;
    auto dir = std::filesystem::path(path).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    services.match_log =
        openOnce<MatchLog>(path, [&] { return std::make_shared<FileMatchLog>(path); });
    return services.match_log;
}

MatchSettings settingsOf(const RoomContext& ctx) {
    return MatchSettings::fromJson(ctx.settings());
}

}  // namespace

// `ordered_json` keeps keys in insertion order, so setting "TAG" here, before a caller adds its
// own fields, is what puts it first in the dumped text.
Message matchMessage(const char* tag) {
    Message m;
    m["TAG"] = tag;
    return m;
}

// Members are initialized in the order the header declares them, and later ones read earlier ones:
// `terms_` needs `settings_`, while `log_` and `money_` need `game_`, which has already taken the
// moved string. Keep that order when adding fields. Without valid terms `money_` gets default
// ones, and the Refused phase keeps anyone from being seated, so the seating code can dereference
// `terms_`.
TurnReferee::TurnReferee(RoomContext& ctx, std::string game, int max_seats, int gotis_per_player)
    : ctx_(ctx),
      game_(std::move(game)),
      max_seats_(max_seats),
      gotis_(gotis_per_player),
      settings_(settingsOf(ctx)),
      terms_(MatchTerms::forRoom(ctx.room(), settings_, max_seats)),
      log_(matchLogOf(ctx.shared().get<MatchServices>(), game_, settings_)),
      money_(ctx, game_, settings_, terms_.value_or(MatchTerms{}),
             ctx.shared().get<MatchServices>().settler) {
    if (!terms_) {
        phase_ = Phase::Refused;
        ctx_.log("table refused: unknown mode or an entry fee outside the stake table");
    }
}

// The timer callbacks capture `this`, so none may stay armed once the referee is gone.
TurnReferee::~TurnReferee() {
    cancelTimers();
}

// Called once per match. The seed is published at the end, so dice carried over into another match
// would have predictable rolls.
std::unique_ptr<FairDice> TurnReferee::newDice() {
    const auto& source = ctx_.shared().get<MatchServices>().seed_source;
    return source ? std::make_unique<FairDice>(source()) : std::make_unique<FairDice>();
}

// Fractions below a millisecond are cut off: 1.5 gives 1500 ms, 0.0004 gives 0 ms.
std::chrono::milliseconds TurnReferee::after(double seconds) const {
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

// An id of 0 means that no timer is armed. Each id is zeroed as it is cancelled, so calling this
// twice cancels nothing a second time.
void TurnReferee::cancelTimers() {
    for (TimerId* t : {&turn_timer_, &computer_timer_, &retry_timer_, &seat_timer_})
        if (*t) ctx_.cancelTimer(std::exchange(*t, 0));
}

void TurnReferee::send(const Message& message) {
    ctx_.sendToRoom(message.dump());
}

// Computers are skipped, so a user whose id happens to be "cpu-1" cannot act for one. Players
// marked `gone` are still found, which lets a late fee reply reach them. While the table is
// Waiting an erase shifts later seats down, so keep user ids rather than seat numbers across
// callbacks.
int TurnReferee::seatOf(std::string_view user) const {
    for (std::size_t i = 0; i < players_.size(); ++i)
        if (players_[i].id == user && !players_[i].computer) return static_cast<int>(i);
    return -1;
}

int TurnReferee::humansSeated() const {
    return static_cast<int>(std::count_if(players_.begin(), players_.end(),
                                          [](const Player& p) { return !p.computer && !p.gone; }));
}

// A color depends on the seat index and the table's seat count, so this must run after every
// insertion into or removal from `players_`.
void TurnReferee::recolor() {
    for (std::size_t i = 0; i < players_.size(); ++i)
        players_[i].color = colorOf(static_cast<int>(i), terms_->seats);
}

// ---- seating -------------------------------------------------------------------------

bool TurnReferee::acceptsMember(const Account& account) {
    if (phase_ == Phase::Refused) return false;
    // Someone who already holds a seat is let in again in any phase but Refused; a newcomer needs
    // a free human seat at a table that is still Waiting.
    if (seatOf(account.user_id) >= 0) return true;
    return phase_ == Phase::Waiting && humansSeated() < terms_->human_seats;
}

void TurnReferee::onMemberJoined(const Account& account) {
    if (!acceptsMember(account) || seatOf(account.user_id) >= 0) return;
    Player p;
    p.id = account.user_id;
    p.name = account.name;
    p.image = account.image;
    p.played = account.played;
    p.won = account.won;
    p.coin = account.coin;
    players_.push_back(p);
    // Practice fills the remaining seats at once, so four seats give the human seat 0 and "cpu-1"
    // to "cpu-3" seats 1 to 3. They count as having announced themselves, which leaves the start
    // waiting for the human alone.
    if (terms_->mode == TableMode::Practice) {
        for (int i = 1; i < terms_->seats; ++i) {
            Player c;
            c.id = "cpu-" + text(i);
            // Names repeat after three computers: i = 1, 2, 3 give entries 0, 1, 2 and i = 4 gives
            // entry 0 again.
            c.name = kComputerNames[(i - 1) % 3];
            c.image = "AVTAR-" + text(i);
            c.computer = true;
            c.requested = true;
            players_.push_back(c);
        }
    }
    recolor();
    tryStart();
}

void TurnReferee::onMemberLeft(std::string_view user, LeaveReason) {
    int seat = seatOf(user);
    if (seat >= 0) handleLeave(seat);
}

// What leaving means depends on the phase: a Waiting seat is freed, a Booking seat is only marked
// because replies are still due for it, and a Playing seat is put out of the match but kept in
// `players_`, so the other seat numbers stay valid.
void TurnReferee::handleLeave(int seat) {
    Player& p = players_[seat];
    switch (phase_) {
        case Phase::Waiting:
            players_.erase(players_.begin() + seat);
            // Computers have no reason to stay without their human, and leftovers would be doubled
            // when the next one joins. The erase above also invalidates `p`, so it must not be
            // used from here on.
            if (terms_->mode == TableMode::Practice) players_.clear();
            recolor();
            if (!players_.empty()) sendRoomInfo();
            tryStart();
            break;
        case Phase::Booking:
            p.gone = true;  // the fee attempt fails and refunds when its replies are in
            break;
        case Phase::Playing:
            eliminate(seat);
            break;
        default:
            break;
    }
}

void TurnReferee::sendRoomInfo() {
    Message info = matchMessage("ROOM_INFO");
    info["ROOM_DATA"] = nlohmann::ordered_json::array();
    for (const auto& p : players_) {
        if (p.gone) continue;
        Message e;
        e["PLAYER_ID"] = p.id;
        e["DISPLAY_NAME"] = p.name;
        e["PIC"] = p.image;
        e["TOTAL_MATCH"] = text(p.played);
        e["WON_MATCH"] = text(p.won);
        if (roomInfoHasColor()) e["COLOR"] = text(p.color);
        info["ROOM_DATA"].push_back(e);
    }
    send(info);
}

// Goes to the whole room; "PLAYER_ID" tells clients whom the price concerns.
void TurnReferee::sendRoomPrice(const Player& player) {
    Message price = matchMessage("ROOM_PRICE");
    price["PLAYER_ID"] = player.id;
    price["VALUE"] = text(terms_->entry_fee);
    send(price);
}

// ---- messages ------------------------------------------------------------------------

void TurnReferee::onMessage(const ClientMessage& message) {
    if (!message.json) return;  // plain text is not part of a match
    const auto& json = *message.json;
    const std::string& tag = message.tag;
    // Handled before the seat lookup, so chat works in every phase and also for a member without a
    // seat.
    if (tag == "CHATTING_START" || tag == "EMOJI") {
        ctx_.relayChat(message.sender.user_id, message.text);
        return;
    }
    int seat = seatOf(message.sender.user_id);
    if (seat < 0) return;
    if (tag == "GAME_REQUEST") {
        if (phase_ != Phase::Waiting || players_[seat].requested || stopping_) return;
        players_[seat].requested = true;
        sendRoomInfo();
        // `coin` is the balance noted at joining, so this is an early notice and does not block
        // the start; the reply to the fee booking decides.
        if (terms_->entry_fee > 0 && players_[seat].coin < terms_->entry_fee)
            sendRoomPrice(players_[seat]);
        tryStart();
    } else if (tag == "LEAVE_GAME") {
        handleLeave(seat);
        // The seat is already erased here, so an `onMemberLeft` that follows finds none and does
        // nothing. In Booking the removal is left to `feesBooked`, and in Playing the sender is
        // out of the match but stays a member of the room.
        if (phase_ == Phase::Waiting) ctx_.removeMember(message.sender.user_id);
    } else if (phase_ != Phase::Playing || seat != current_ || !players_[seat].in_match) {
        return;  // moves out of turn change nothing
    } else if (tag == "DICE_ROLL_DONE") {
        if (claimsSender(json, "PLAYER", message.sender.user_id)) handleRollDone(seat, json);
    } else if (tag == "SELECT_GOTI") {
        if (claimsSender(json, "PLAYER", message.sender.user_id)) handleSelect(seat, json);
    } else if (tag == "BOOSTER_REQUEST") {
        if (claimsSender(json, "PLAYER", message.sender.user_id)) handleBoosterRequest(seat);
    }
}

// ---- starting: fees ------------------------------------------------------------------

void TurnReferee::tryStart() {
    // Called after anything that could complete the table, and harmless when it is not complete. A
    // pending `retry_timer_` holds the start back, so a message arriving meanwhile cannot cut the
    // booking delay short.
    if (phase_ != Phase::Waiting || retry_timer_ || stopping_) return;
    if (humansSeated() < terms_->human_seats) {
        if (seat_timer_) ctx_.cancelTimer(std::exchange(seat_timer_, 0));
        return;
    }
    bool ready = std::all_of(players_.begin(), players_.end(),
                             [](const Player& p) { return p.requested && !p.cannot_pay; });
    if (!ready) {
        // A full table waits a little for every player to announce itself (and for a player who
        // cannot pay to leave); then those seats are freed for others.
        if (!seat_timer_ && settings_.seat_seconds > 0) {
            seat_timer_ = ctx_.setTimer(after(settings_.seat_seconds), [this] {
                seat_timer_ = 0;
                if (phase_ != Phase::Waiting) return;
                // Ids are gathered first: a removal that comes back through `onMemberLeft` erases
                // from `players_`, which would break a loop running over it.
                std::vector<std::string> idle;
                for (const auto& p : players_)
                    if (!p.computer && (!p.requested || p.cannot_pay)) idle.push_back(p.id);
                for (const auto& id : idle) ctx_.removeMember(id);
            });
        }
        return;
    }
    if (seat_timer_) ctx_.cancelTimer(std::exchange(seat_timer_, 0));
    // Each attempt gets its own id, so the bookings and refunds of a failed attempt stay apart
    // from those of the next one.
    match_id_ = ctx_.newMatchId();
    ctx_.setJoinable(false);
    if (terms_->entry_fee == 0) {
        beginMatch();
        return;
    }
    phase_ = Phase::Booking;
    takeFees();
}

void TurnReferee::takeFees() {
    fee_failed_ = false;
    std::vector<std::string> users;
    // Marked before any request goes out, so at shutdown `onServerStopping` can tell fees already
    // answered from those still under way.
    for (auto& p : players_) {
        p.fee_pending = true;
        users.push_back(p.id);
    }
    money_.takeFees(
        match_id_, users,
        [this](const std::string& user, const ApiReply& reply) { feeAnswered(user, reply); },
        [this] { feesBooked(); });
}

void TurnReferee::feeAnswered(const std::string& user, const ApiReply& reply) {
    int seat = seatOf(user);
    if (seat < 0) return;
    Player& p = players_[seat];
    p.fee_pending = false;
    if (reply.ok()) {
        p.fee_taken = true;
        return;
    }
    fee_failed_ = true;
    // Only a real answer from the API may mark the player as unable to pay; a lost connection just
    // fails the attempt. The mark stays through later attempts, so the table cannot start until
    // this player's seat is freed.
    if (reply.transport_ok && reply.status == "LOW_BALANCE") {
        p.cannot_pay = true;
        sendRoomPrice(p);
    }
}

void TurnReferee::feesBooked() {
    bool someone_gone =
        std::any_of(players_.begin(), players_.end(), [](const Player& p) { return p.gone; });
    if (!fee_failed_ && !someone_gone) {
        for (const auto& p : players_) {
            Message fee = matchMessage("FEE_SUBMIT");
            fee["PLAYER"] = p.id;
            send(fee);
        }
        beginMatch();
        return;
    }
    // The match does not start: give back what was taken, under this attempt's match id. A fee
    // whose booking never got an answer may still have been taken, so it is refunded too (a
    // refund of nothing answers "NO_FEE" and books nothing).
    std::vector<std::string> refunds;
    for (auto& p : players_) {
        // "LOW_BALANCE" means nothing was taken, so there is nothing to give back. Players who
        // have gone are still in the list at this point and get their refund too.
        if (p.cannot_pay) continue;
        p.fee_taken = false;
        refunds.push_back(p.id);
    }
    money_.refundFees(match_id_, refunds);
    // The phase is still Booking, so an `onMemberLeft` caused by a removal only sets `gone` again
    // and does not erase from `players_` under this loop. Setting the phase to Waiting earlier
    // would change that.
    for (const auto& p : players_)
        if (p.gone) ctx_.removeMember(p.id);
    players_.erase(
        std::remove_if(players_.begin(), players_.end(), [](const Player& p) { return p.gone; }),
        players_.end());
    recolor();
    phase_ = Phase::Waiting;
    match_id_.clear();
    ctx_.setJoinable(true);
    if (someone_gone && !players_.empty()) sendRoomInfo();
    bool low_balance =
        std::any_of(players_.begin(), players_.end(), [](const Player& p) { return p.cannot_pay; });
    if (!low_balance && !someone_gone) {
        // The API could not be reached: try again shortly with a fresh match id.
        retry_timer_ = ctx_.setTimer(after(settings_.booking_retry_seconds), [this] {
            retry_timer_ = 0;
            tryStart();
        });
    } else {
        tryStart();  // frees the seats of players who cannot pay, if they do not leave
    }
}

void TurnReferee::onServerStopping() {
    if (stopping_) return;
    // For a table that is still Waiting this flag is all that is needed: it blocks both
    // "GAME_REQUEST" and `tryStart`, so no new fee is taken.
    stopping_ = true;
    money_.stop();
    if (phase_ == Phase::Booking) {
        // Fees already answered come back now, the others as their answers arrive.
        for (const auto& p : players_)
            if (!p.computer && !p.fee_pending && !p.cannot_pay) money_.refundFee(match_id_, p.id);
        phase_ = Phase::Finished;
    } else if (phase_ == Phase::Playing) {
        // The match can have no result: everyone who paid gets the fee back, also a player
        // who had already left it, and no prize is paid.
        phase_ = Phase::Finished;
        cancelTimers();
        ++step_serial_;
        std::vector<std::string> refunds;
        for (const auto& p : players_)
            if (!p.computer && p.fee_taken) refunds.push_back(p.id);
        ctx_.log("server stopping: match " + match_id_ + " ends without a result; refunding " +
                 text(static_cast<long long>(refunds.size())) + " fees");
        money_.refundFees(match_id_, refunds);
        // The seed is revealed with the refund, so the rolls of a cut-off match can be checked
        // like those of any other.
        Message stopped = matchMessage("MATCH_STOPPED");
        stopped["MATCH_ID"] = match_id_;
        stopped["SEED"] = dice_->seedHex();
        send(stopped);
        log_->reveal(match_id_, dice_->seedHex());
    }
}

// ---- the match -----------------------------------------------------------------------

void TurnReferee::beginMatch() {
    phase_ = Phase::Playing;
    dice_ = newDice();
    // The commitment is logged and sent before the first roll, while the seed stays hidden until
    // the end. Players can then check that the dice were fixed before play began, so no roll may
    // come before this.
    log_->commit(match_id_, game_, dice_->commitmentHex());
    resetBoard(static_cast<int>(players_.size()));
    for (auto& p : players_) p.boosters = settings_.boosters_per_player;
    Message deal = matchMessage("START_DEAL");
    deal["MATCH_ID"] = match_id_;
    deal["COMMITMENT"] = dice_->commitmentHex();
    send(deal);
    if (announcesBoosterWallet())
        for (const auto& p : players_) sendBoosterWallet(p);
    startTurn(0);
}

void TurnReferee::sendBoosterWallet(const Player& player) {
    Message wallet = matchMessage("BOOSTER_WALLET");
    wallet["PLAYER"] = player.id;
    wallet["VALUE"] = text(player.boosters);
    send(wallet);
}

void TurnReferee::startTurn(int seat) {
    long long turns = 0;
    for (const auto& p : players_) turns += p.turns_taken;
    // Turns are counted over the whole table, extra turns and those of players now out included.
    // With a limit of 40 and two players, 80 turns are played and the 81st start becomes a draw,
    // even if one player took more than 40.
    if (turns >= static_cast<long long>(settings_.turns_per_player_before_draw) *
                     static_cast<long long>(players_.size())) {
        finishDraw();
        return;
    }
    current_ = seat;
    players_[seat].turns_taken++;
    rolled_.clear();
    values_.clear();
    // One timer covers the whole turn, further rolls and all moves included; nothing in between
    // extends it. A setting of 0 or less gives a turn without a time limit.
    if (settings_.turn_seconds > 0) startTurnTimer(after(settings_.turn_seconds));
    Message turn = matchMessage("TURN");
    turn["PLAYER"] = players_[seat].id;
    send(turn);
    announceRoll();
}

// Takes the time left rather than the full turn length, so a turn already under way can be
// continued. `turn_ends_` keeps the deadline from which that remainder can be worked out.
void TurnReferee::startTurnTimer(std::chrono::milliseconds left) {
    if (turn_timer_) ctx_.cancelTimer(std::exchange(turn_timer_, 0));
    turn_ends_ = std::chrono::steady_clock::now() + left;
    turn_timer_ = ctx_.setTimer(left, [this] {
        turn_timer_ = 0;
        turnTimedOut();
    });
}

void TurnReferee::announceRoll() {
    // The server draws the value now, and the client merely confirms it with "DICE_ROLL_DONE".
    // Clearing `booster_active_` limits a granted booster to the roll it was asked for.
    step_ = Step::Rolling;
    booster_active_ = false;
    // Read before `roll()`, so the log gets the count as it stood before this roll.
    std::uint64_t number = dice_->count();
    announced_ = dice_->roll();
    log_->roll(match_id_, number, players_[current_].id, announced_);
    Message roll = matchMessage("DICE_ROLL");
    roll["PLAYER"] = players_[current_].id;
    roll["VALUE"] = text(announced_);
    roll["BOOSTER"] = text(players_[current_].boosters);
    send(roll);
    scheduleComputer();
}

// Grants the booster without spending it; `handleRollDone` takes one off only when the player
// names another value. With one booster and a rolled 2, reporting 5 leaves none, while reporting 2
// keeps it.
void TurnReferee::handleBoosterRequest(int seat) {
    Player& p = players_[seat];
    if (step_ != Step::Rolling || booster_active_ || p.boosters <= 0) return;
    booster_active_ = true;
    Message active = matchMessage("ACTIVE_BOOSTER");
    active["PLAYER"] = p.id;
    send(active);
}

void TurnReferee::handleRollDone(int seat, const nlohmann::ordered_json& json) {
    if (step_ != Step::Rolling) return;
    auto value = readInt(json, "VALUE");
    if (!value) return;
    if (*value != announced_) {
        // Only a granted booster lets the player name a different value.
        if (!booster_active_ || *value < 1 || *value > 6) return;
        Player& p = players_[seat];
        p.boosters--;
        log_->booster(match_id_, p.id, *value);
        if (announcesBoosterWallet()) sendBoosterWallet(p);
    }
    rollDone(*value);
}

// Shared by human and computer rolls. Another roll follows only a six, so `rolled_` holds at most
// three values: 4 gives {4}, 6 then 6 then 4 gives {6, 6, 4}, and three sixes lose everything.
void TurnReferee::rollDone(int value) {
    ++step_serial_;
    rolled_.push_back(value);
    const Player& p = players_[current_];
    Message done = matchMessage("DICE_ROLL_DONE_COMPLETE");
    done["PLAYER"] = p.id;
    done["VALUE"] = text(value);
    bool three_sixes = rolled_.size() == 3 &&
                       std::all_of(rolled_.begin(), rolled_.end(), [](int v) { return v == 6; });
    if (three_sixes) {
        rolled_.clear();
        done["STEPS"] = nlohmann::ordered_json::array();
        send(done);
        bonus_turns_ = 0;  // three sixes end the turn, extra turns included
        endTurn();
        return;
    }
    done["STEPS"] = rolled_;
    send(done);
    if (value == 6 && rolled_.size() < 3) {
        announceRoll();
        return;
    }
    // Moves consume `values_` one by one. It is filled only when rolling is over, so no goti moves
    // between two rolls of a series.
    values_ = rolled_;
    offerMoves();
}

// Keeps repeats, since each copy is worth a move of its own. From {6, 6, 3}, when some goti can
// use a 6 and none a 3, the result is {6, 6}. Values left out here stay in `values_`, as a later
// move may make them usable.
std::vector<int> TurnReferee::usableValues() const {
    std::vector<int> usable;
    for (int v : values_) {
        if (std::find(usable.begin(), usable.end(), v) != usable.end()) {
            usable.push_back(v);  // a repeated value is as usable as the first
            continue;
        }
        for (int g = 1; g <= gotis_; ++g)
            if (canMove(current_, g, v)) {
                usable.push_back(v);
                break;
            }
    }
    return usable;
}

// With `only_to` set, the offers are repeated to that one member and no computer step is
// scheduled, because the choice is already open and only the client needs to hear it again.
void TurnReferee::offerMoves(std::string_view only_to) {
    std::vector<int> usable = usableValues();
    if (usable.empty()) {
        endTurn();  // nothing can use what is left: those values are lost
        return;
    }
    step_ = Step::Choosing;
    const Player& p = players_[current_];
    // Clients apply each offer's list to all of the owner's gotis, so every offer carries the
    // values usable now; a goti is offered when it can use at least one of them.
    for (int g = 1; g <= gotis_; ++g) {
        bool movable = std::any_of(usable.begin(), usable.end(),
                                   [&](int v) { return canMove(current_, g, v); });
        if (!movable) continue;
        Message ready = matchMessage("READY_GOTI");
        ready["PLAYER"] = p.id;
        ready["POSITION"] = text(g);
        ready["STEPS"] = usable;
        if (only_to.empty())
            send(ready);
        else
            ctx_.sendToMember(only_to, ready.dump());
    }
    if (only_to.empty()) scheduleComputer();
}

void TurnReferee::handleSelect(int seat, const nlohmann::ordered_json& json) {
    if (step_ != Step::Choosing) return;
    auto goti = readInt(json, "POSITION");
    auto value = readInt(json, "STEPS");
    // A missing or unreadable "STEPS" ends up as `end()` and is refused below with the other bad
    // choices, before `*value` is read.
    auto it = value ? std::find(values_.begin(), values_.end(), *value) : values_.end();
    if (!goti || *goti < 1 || *goti > gotis_ || it == values_.end() ||
        !canMove(seat, *goti, *value)) {
        // Refused; offer the legal moves again so an honest client that guessed wrong can go on.
        offerMoves(players_[seat].id);
        return;
    }
    ++step_serial_;
    // Removes a single copy, so a 6 played from {6, 6, 4} leaves {6, 4}.
    values_.erase(it);
    MoveOutcome outcome = applyMove(seat, *goti, *value);
    // Extra turns are only saved up here; `endTurn` hands them out after the remaining values have
    // been played or lost.
    bonus_turns_ += outcome.bonus_turns;
    if (outcome.player_finished) {
        finishWithWinner(seat);
        return;
    }
    if (values_.empty())
        endTurn();
    else
        offerMoves();
}

void TurnReferee::endTurn() {
    // The new serial makes a computer step scheduled for the old turn do nothing, should its timer
    // still fire.
    ++step_serial_;
    if (computer_timer_) ctx_.cancelTimer(std::exchange(computer_timer_, 0));
    if (phase_ != Phase::Playing) return;
    values_.clear();
    // Extra turns are used one at a time, each with its own roll and timer. A player who is out of
    // the match gets none, and the rest are dropped below.
    if (bonus_turns_ > 0 && players_[current_].in_match) {
        --bonus_turns_;
        startTurn(current_);
        return;
    }
    bonus_turns_ = 0;
    int n = static_cast<int>(players_.size());
    // Searches onward from the current seat and wraps around: with four players and seat 3
    // current, the order is 0, 1, 2, 3. Players who are out are passed over, and the current seat
    // is tried last.
    for (int i = 1; i <= n; ++i) {
        int next = (current_ + i) % n;
        if (players_[next].in_match) {
            startTurn(next);
            return;
        }
    }
}

void TurnReferee::turnTimedOut() {
    if (phase_ != Phase::Playing) return;
    Player& p = players_[current_];
    // Misses add up over the match; turns played in time do not take them back. Running out of
    // time after some of the moves counts as well, and the values not yet used are lost.
    p.misses++;
    Message miss = matchMessage("TURN_MISS");
    miss["PLAYER_ID"] = p.id;
    miss["VALUE"] = text(p.misses);
    miss["ROOM_MESSAGE"] =
        p.misses >= settings_.missed_turn_limit
            ? "You missed " + text(p.misses) + " turns and are out of this match."
            : "You missed your turn (" + text(p.misses) + " of " +
                  text(settings_.missed_turn_limit) + ").";
    send(miss);
    bonus_turns_ = 0;
    // With a limit of 3 the first two misses pass the turn on and the third puts the player out.
    // `eliminate` ends the turn or the match itself, so `endTurn` must not be called after it.
    if (p.misses >= settings_.missed_turn_limit)
        eliminate(current_);
    else
        endTurn();
}

void TurnReferee::eliminate(int seat) {
    Player& p = players_[seat];
    if (!p.in_match || phase_ != Phase::Playing) return;
    p.in_match = false;
    // Recorded before any result is worked out, because the ranking places this player by the
    // order of leaving.
    out_order_.push_back(seat);
    takeOffBoard(seat);
    std::vector<int> active;
    for (std::size_t i = 0; i < players_.size(); ++i)
        if (players_[i].in_match) active.push_back(static_cast<int>(i));
    bool human_left =
        std::any_of(active.begin(), active.end(), [this](int i) { return !players_[i].computer; });
    if (active.size() == 1) {
        finishWithWinner(active.front());
    } else if (!active.empty() && !human_left) {
        // Nobody is left to play against the computers: the one furthest ahead wins.
        finishWithWinner(*std::max_element(active.begin(), active.end(), [this](int a, int b) {
            return progress(a) < progress(b);
        }));
    } else if (active.empty()) {
        finishDraw();
    } else if (seat == current_) {
        bonus_turns_ = 0;
        endTurn();
    }
}

// ---- computer players and resync -----------------------------------------------------

void TurnReferee::scheduleComputer() {
    if (!players_[current_].computer) return;
    if (computer_timer_) ctx_.cancelTimer(computer_timer_);
    // The callback compares this copy with the current serial, so a step planned for a roll or
    // choice that is already over does nothing.
    std::uint64_t serial = step_serial_;
    computer_timer_ = ctx_.setTimer(after(settings_.computer_delay_seconds), [this, serial] {
        computer_timer_ = 0;
        if (serial == step_serial_) computerAct();
    });
}

void TurnReferee::computerAct() {
    if (phase_ != Phase::Playing || !players_[current_].computer) return;
    if (step_ == Step::Rolling) {
        rollDone(announced_);
        return;
    }
    // The choice is sent through `handleSelect` as a client message would be, so computers obey
    // the same move checks. `computerChoice` must return a legal pair: a refused one is offered
    // again privately, which schedules no further step.
    auto [goti, value] = computerChoice(current_, usableValues());
    nlohmann::ordered_json choice{{"POSITION", text(goti)}, {"STEPS", text(value)}};
    handleSelect(current_, choice);
}

void TurnReferee::onMemberResumed(std::string_view user) {
    resync(user);
}
void TurnReferee::onMemberRecovered(std::string_view user) {
    resync(user);
}

// Every returning player gets the board; only the one whose turn it is also gets the open step.
// The announced value is sent again as it stands, since a fresh roll would change the dice
// sequence.
void TurnReferee::resync(std::string_view user) {
    int seat = seatOf(user);
    if (seat < 0 || phase_ != Phase::Playing) return;
    for (const auto& m : positions()) ctx_.sendToMember(user, m.dump());
    if (seat != current_) return;
    if (step_ == Step::Rolling) {
        Message roll = matchMessage("DICE_ROLL");
        roll["PLAYER"] = players_[seat].id;
        roll["VALUE"] = text(announced_);
        roll["BOOSTER"] = text(players_[seat].boosters);
        ctx_.sendToMember(user, roll.dump());
    } else {
        offerMoves(user);
    }
}

// ---- the end -------------------------------------------------------------------------

void TurnReferee::finishWithWinner(int winner) {
    // The ranking is the winner, then those still in by progress, with ties in seat order, then
    // those who went out, the latest first. If seat 1 wins against seat 3 after seat 2 and then
    // seat 0 left, it reads 1, 3, 0, 2.
    std::vector<int> ranking{winner};
    std::vector<int> rest;
    for (std::size_t i = 0; i < players_.size(); ++i)
        if (players_[i].in_match && static_cast<int>(i) != winner)
            rest.push_back(static_cast<int>(i));
    std::stable_sort(rest.begin(), rest.end(),
                     [this](int a, int b) { return progress(a) > progress(b); });
    ranking.insert(ranking.end(), rest.begin(), rest.end());
    ranking.insert(ranking.end(), out_order_.rbegin(), out_order_.rend());
    afterResult(resultMessage(ranking, terms_->prize), ranking, false);
}

// Nobody is placed by progress in a draw: those still in are listed in seat order, followed by
// those who went out, the latest first.
void TurnReferee::finishDraw() {
    std::vector<int> ranking;
    for (std::size_t i = 0; i < players_.size(); ++i)
        if (players_[i].in_match) ranking.push_back(static_cast<int>(i));
    ranking.insert(ranking.end(), out_order_.rbegin(), out_order_.rend());
    afterResult(matchMessage("DRAW_GAME"), ranking, true);
}

void TurnReferee::afterResult(const Message& result_in, const std::vector<int>& ranking,
                              bool draw) {
    // Set before anything is sent or booked, so late messages, timers and leaving members can no
    // longer change the match or end it twice.
    phase_ = Phase::Finished;
    cancelTimers();
    ++step_serial_;
    Message result = result_in;
    result["MATCH_ID"] = match_id_;
    result["SEED"] = dice_->seedHex();
    send(result);
    log_->reveal(match_id_, dice_->seedHex());

    MatchMoney::Result owed;
    owed.draw = draw;
    owed.commitment = dice_->commitmentHex();
    owed.seed = dice_->seedHex();
    // Uses the same ranking the result message was built from, so what clients see and what is
    // booked agree. `in_match` tells the booking who was still playing at the end.
    for (int seat : ranking) {
        const Player& p = players_[seat];
        owed.ranking.push_back({p.id, p.computer, p.in_match});
    }
    // The room closes once the API has every booking; the settler keeps trying until it does.
    money_.settleResult(match_id_, owed, [this] { ctx_.closeRoom(); });
}

}  // namespace kelvora::room
