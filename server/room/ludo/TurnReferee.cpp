/*
 * Runs one match at a room's table, from seating to payout. In the waiting phase joins and
 * GAME_REQUEST messages lead to tryStart, which books entry fees if there are any and then calls
 * beginMatch. A turn goes through startTurn, announceRoll, rollDone, offerMoves, handleSelect and
 * endTurn until finishWithWinner or finishDraw passes a ranking to afterResult. Client messages,
 * timers and API replies all act on the same state, so phase_, step_ and stepSerial_ decide
 * whether an input still counts. Money operations go through book, and the room is closed only
 * once no booking is pending.
 */
#include "TurnReferee.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <mutex>

namespace kelvora::room {

namespace {

std::string text(long long v) { return std::to_string(v); }

// Reads an integer sent as a JSON number or as decimal text.
std::optional<int> readInt(const nlohmann::ordered_json& j, const char* key) {
  // The object test comes first because contains and the lookup below are meant for objects; a
  // missing key gives no value instead of an error.
  if (!j.is_object() || !j.contains(key)) return std::nullopt;
  const auto& v = j[key];
  if (v.is_number_integer()) return v.get<int>();
  if (!v.is_string()) return std::nullopt;
  const std::string& s = v.get_ref<const std::string&>();
  int out = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole text has to be a number: "4" gives 4, while "4x", " 4" and an empty string give
  // nothing.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return out;
}

// A player field, when present, must name the sender (the room already overwrites it; a
// referee that trusted it would let one member act for another).
bool claimsSender(const nlohmann::ordered_json& j, const char* key, const std::string& sender) {
  if (!j.contains(key)) return true;
  return j[key].is_string() && j[key].get<std::string>() == sender;
}

// Guards the log and seed settings below, which are shared by all referees in the process.
std::mutex logMutex;
std::shared_ptr<MatchLog> sharedLog;
std::map<std::string, std::shared_ptr<MatchLog>> fileLogs;

// Picks the log for a new referee: the shared one if set, otherwise one FileMatchLog per path, so
// tables writing to the same file use the same object. The pointer is taken once at construction,
// so a later useMatchLog does not affect referees that already exist.
std::shared_ptr<MatchLog> logFor(const std::string& game, const MatchSettings& settings) {
  std::lock_guard lock(logMutex);
  if (sharedLog) return sharedLog;
  std::string path = settings.matchLogPath.empty() ? "var/room/" + game + "-matches.log" : settings.matchLogPath;
  // This is a reference to the map's own slot, so filling it below also registers the log for the
  // next table.
  auto& log = fileLogs[path];
  if (!log) {
    std::error_code ec;
    auto dir = std::filesystem::path(path).parent_path();
    // The error_code form keeps a failed directory creation from throwing out of the constructor.
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    log = std::make_shared<FileMatchLog>(path);
  }
  return log;
}

std::function<DiceSeed()> seedSource;

const char* const kComputerNames[] = {"Computer Aarav", "Computer Diya", "Computer Kabir"};

}  // namespace

Message matchMessage(const char* tag) {
  Message m;
  m["TAG"] = tag;
  return m;
}

void TurnReferee::useMatchLog(std::shared_ptr<MatchLog> log) {
  std::lock_guard lock(logMutex);
  sharedLog = std::move(log);
}

// An empty function brings back the default dice. The source is called in beginMatch while
// logMutex is held, so it must not call useSeedSource or useMatchLog itself: the mutex is not
// recursive and the thread would block on itself.
void TurnReferee::useSeedSource(std::function<DiceSeed()> source) {
  std::lock_guard lock(logMutex);
  seedSource = std::move(source);
}

// Members are initialised in the order the class declares them, not in the order written here.
// game_ and settings_ must therefore be declared before terms_ and log_, which read them.
TurnReferee::TurnReferee(RoomContext& ctx, std::string game, int maxSeats, int gotisPerPlayer)
    : ctx_(ctx),
      game_(std::move(game)),
      maxSeats_(maxSeats),
      gotis_(gotisPerPlayer),
      settings_(MatchSettings::fromJson(ctx.settings())),
      terms_(MatchTerms::forRoom(ctx.room(), settings_, maxSeats)),
      log_(logFor(game_, settings_)) {
  if (!terms_) {
    phase_ = Phase::Refused;
    ctx_.log("table refused: unknown mode or an entry fee outside the stake table");
  }
}

TurnReferee::~TurnReferee() { cancelTimers(); }

// A handle of 0 means no timer is running. Each handle is zeroed as it is cancelled, so calling
// this twice is harmless.
void TurnReferee::cancelTimers() {
  for (TimerId* t : {&turnTimer_, &computerTimer_, &retryTimer_, &seatTimer_})
    if (*t) ctx_.cancelTimer(std::exchange(*t, 0));
}

void TurnReferee::send(const Message& message) { ctx_.sendToRoom(message.dump()); }

// Returns the index in players_, or -1. Computers are skipped, so a member whose id happens to be
// "cpu-1" cannot act for a computer seat. Players marked gone are still found, which the fee
// replies rely on.
int TurnReferee::seatOf(std::string_view user) const {
  for (std::size_t i = 0; i < players_.size(); ++i)
    if (players_[i].id == user && !players_[i].computer) return static_cast<int>(i);
  return -1;
}

int TurnReferee::humansSeated() const {
  return static_cast<int>(std::count_if(players_.begin(), players_.end(),
                                        [](const Player& p) { return !p.computer && !p.gone; }));
}

// A colour follows from the position in players_, so this has to run after each insertion or
// removal.
void TurnReferee::recolor() {
  for (std::size_t i = 0; i < players_.size(); ++i)
    players_[i].color = colorOf(static_cast<int>(i), terms_->seats);
}

// ---- seating -------------------------------------------------------------------------

bool TurnReferee::acceptsMember(const Account& account) {
  // This test has to come first: a refused table has no terms_, and the last line dereferences it.
  if (phase_ == Phase::Refused) return false;
  if (seatOf(account.user_id) >= 0) return true;
  return phase_ == Phase::Waiting && humansSeated() < terms_->humanSeats;
}

void TurnReferee::onMemberJoined(const Account& account) {
  // The second test makes a repeated join by a seated player do nothing, where acceptsMember alone
  // would let it through.
  if (!acceptsMember(account) || seatOf(account.user_id) >= 0) return;
  Player p;
  p.id = account.user_id;
  p.name = account.name;
  p.image = account.image;
  p.played = account.played;
  p.won = account.won;
  p.coin = account.coin;
  players_.push_back(p);
  // Computers fill the seats after the one human and count as having requested the game, so a
  // practice table waits just for the human's own request. With four seats, i runs from 1 to 3 and
  // uses each name once.
  if (terms_->mode == TableMode::Practice) {
    for (int i = 1; i < terms_->seats; ++i) {
      Player c;
      c.id = "cpu-" + text(i);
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

// What leaving means depends on the phase. While waiting, the seat is erased and later seats move
// down by one. From booking onwards the entry stays, because fee replies, turn order and rankings
// still refer to it.
void TurnReferee::handleLeave(int seat) {
  Player& p = players_[seat];
  switch (phase_) {
    case Phase::Waiting:
      players_.erase(players_.begin() + seat);
      // The computers were added together with the human; leaving them would give the next human a
      // second set.
      if (terms_->mode == TableMode::Practice) players_.clear();
      recolor();
      if (!players_.empty()) sendRoomInfo();
      // With a seat now free, tryStart normally cancels the seat timer.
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

// ---- messages ------------------------------------------------------------------------

void TurnReferee::onMessage(const ClientMessage& message) {
  if (!message.json) return;  // plain text is not part of a match
  const auto& json = *message.json;
  const std::string& tag = message.tag;
  // Chat is handled before the seat lookup, so it is relayed in any phase and also for members
  // without a seat.
  if (tag == "CHATTING_START" || tag == "EMOJI") {
    ctx_.relayChat(message.sender.user_id, message.text);
    return;
  }
  int seat = seatOf(message.sender.user_id);
  if (seat < 0) return;
  if (tag == "GAME_REQUEST") {
    if (phase_ != Phase::Waiting || players_[seat].requested) return;
    players_[seat].requested = true;
    sendRoomInfo();
    // This is a notice based on the coins known at joining. It does not block the start; the
    // TAKE_FEE reply decides whether the player can pay.
    if (terms_->entryFee > 0 && players_[seat].coin < terms_->entryFee) {
      Message price = matchMessage("ROOM_PRICE");
      price["PLAYER_ID"] = players_[seat].id;
      price["VALUE"] = text(terms_->entryFee);
      send(price);
    }
    tryStart();
  } else if (tag == "LEAVE_GAME") {
    handleLeave(seat);
    // The seat is already erased here, so if the room reports this removal through onMemberLeft,
    // seatOf finds nothing and no second seat is touched.
    if (phase_ == Phase::Waiting) ctx_.removeMember(message.sender.user_id);
  } else if (phase_ != Phase::Playing || seat != current_ || !players_[seat].inMatch) {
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
  // A pending retry blocks the start, so a join or request in between cannot begin a second fee
  // attempt before the delay is over.
  if (phase_ != Phase::Waiting || retryTimer_) return;
  if (humansSeated() < terms_->humanSeats) {
    if (seatTimer_) ctx_.cancelTimer(std::exchange(seatTimer_, 0));
    return;
  }
  bool ready = std::all_of(players_.begin(), players_.end(),
                           [](const Player& p) { return p.requested && !p.cannotPay; });
  if (!ready) {
    // A full table waits a little for every player to announce itself (and for a player who
    // cannot pay to leave); then those seats are freed for others.
    if (!seatTimer_ && settings_.seatSeconds > 0) {
      seatTimer_ = ctx_.setTimer(std::chrono::milliseconds(static_cast<long long>(settings_.seatSeconds * 1000)),
                                 [this] {
                                   seatTimer_ = 0;
                                   if (phase_ != Phase::Waiting) return;
                                   // The ids are copied before anyone is removed. A removal that
                                   // comes back through onMemberLeft erases from players_, which
                                   // would break a loop running over it.
                                   std::vector<std::string> idle;
                                   for (const auto& p : players_)
                                     if (!p.computer && (!p.requested || p.cannotPay)) idle.push_back(p.id);
                                   for (const auto& id : idle) ctx_.removeMember(id);
                                 });
    }
    return;
  }
  if (seatTimer_) ctx_.cancelTimer(std::exchange(seatTimer_, 0));
  // Each attempt gets its own id, so fees and refunds of a failed attempt stay apart from those of
  // the next.
  matchId_ = ctx_.newMatchId();
  ctx_.setJoinable(false);
  if (terms_->entryFee == 0) {
    beginMatch();
    return;
  }
  phase_ = Phase::Booking;
  takeFees();
}

void TurnReferee::takeFees() {
  // The full count is set before the first call, so an early reply cannot bring it to zero while
  // other fees are still to be requested.
  pendingFees_ = static_cast<int>(players_.size());
  feeFailed_ = false;
  for (auto& p : players_) {
    std::string id = p.id;
    book("TAKE_FEE",
         {{"match_id", matchId_}, {"user_id", id}, {"amount", text(terms_->entryFee)}, {"game", game_}},
         [this, id](const ApiReply& reply) {
           int seat = seatOf(id);
           if (seat >= 0) {
             Player& p = players_[seat];
             if (reply.ok()) {
               p.feeTaken = true;
             } else {
               feeFailed_ = true;
               if (reply.transport_ok && reply.status == "LOW_BALANCE") {
                 // The flag keeps tryStart from treating the table as ready until this player
                 // leaves or the seat timer frees the seat.
                 p.cannotPay = true;
                 Message price = matchMessage("ROOM_PRICE");
                 price["PLAYER_ID"] = p.id;
                 price["VALUE"] = text(terms_->entryFee);
                 send(price);
               }
             }
           }
           // Every reply counts, whether or not the fee was taken, so the outcome is decided once,
           // after the last one.
           if (--pendingFees_ == 0) feesBooked();
         },
         settings_.bookingAttempts);
  }
}

// Decides the whole attempt at once: either every fee is booked and nobody has left, or the match
// is called off, refunds go out and the table returns to waiting. With fees from three players and
// a low balance from the fourth, the three are refunded and the fourth is skipped.
void TurnReferee::feesBooked() {
  bool someoneGone = std::any_of(players_.begin(), players_.end(), [](const Player& p) { return p.gone; });
  if (!feeFailed_ && !someoneGone) {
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
  for (auto& p : players_) {
    if (p.cannotPay) continue;
    p.feeTaken = false;
    book("REFUND", {{"match_id", matchId_}, {"user_id", p.id}, {"amount", text(terms_->entryFee)}, {"game", game_}},
         [](const ApiReply&) {}, settings_.bookingAttempts);
  }
  // phase_ is still Booking here, so a departure reported during this loop merely sets gone and
  // does not erase from the vector being walked. Moving the switch to Waiting above this loop
  // would lose that.
  for (const auto& p : players_)
    if (p.gone) ctx_.removeMember(p.id);
  players_.erase(std::remove_if(players_.begin(), players_.end(), [](const Player& p) { return p.gone; }),
                 players_.end());
  recolor();
  phase_ = Phase::Waiting;
  // The refunds above already hold their own copy of the id in their fields.
  matchId_.clear();
  ctx_.setJoinable(true);
  if (someoneGone && !players_.empty()) sendRoomInfo();
  bool lowBalance = std::any_of(players_.begin(), players_.end(), [](const Player& p) { return p.cannotPay; });
  // Retrying makes sense just when the same players could succeed. After a low balance or a
  // departure, the table waits for someone to leave, join or request instead.
  if (!lowBalance && !someoneGone) {
    // The API could not be reached: try again shortly with a fresh match id.
    retryTimer_ = ctx_.setTimer(std::chrono::milliseconds(static_cast<long long>(settings_.bookingRetrySeconds * 1000)),
                                [this] {
                                  retryTimer_ = 0;
                                  tryStart();
                                });
  }
}

// Sends one money or record operation and repeats it while the transport fails, up to attemptsLeft
// calls in total. A reply that arrives with an error status is not repeated; done receives it like
// any other. With 3 attempts, two lost replies lead to a third call, and done runs after that one
// whatever its result.
void TurnReferee::book(std::string tag, ApiFields fields, std::function<void(const ApiReply&)> done,
                       int attemptsLeft) {
  ++pendingBookings_;
  ctx_.callApi(tag, fields, [this, tag, fields, done, attemptsLeft](const ApiReply& reply) {
    // Bookings are idempotent by match, user and operation, so an unanswered one is safe to
    // repeat; it stays counted as pending while it waits.
    if (!reply.transport_ok && attemptsLeft > 1) {
      ctx_.setTimer(std::chrono::milliseconds(static_cast<long long>(settings_.bookingRetrySeconds * 1000)),
                    [this, tag, fields, done, attemptsLeft] {
                      --pendingBookings_;
                      book(tag, fields, done, attemptsLeft - 1);
                    });
      return;
    }
    --pendingBookings_;
    if (!reply.ok()) ctx_.log(tag + " for match " + matchId_ + " answered " + reply.status + " " + reply.message);
    // done runs before the closing check, so a booking it starts is counted before the room can
    // close.
    done(reply);
    closeWhenBooked();
  });
}

// Called after each finished booking and at the end of afterResult, so whichever comes last closes
// the room. The flag is cleared first so that the room is closed once.
void TurnReferee::closeWhenBooked() {
  if (closeAfterBookings_ && pendingBookings_ == 0) {
    closeAfterBookings_ = false;
    ctx_.closeRoom();
  }
}

// ---- the match -----------------------------------------------------------------------

void TurnReferee::beginMatch() {
  phase_ = Phase::Playing;
  {
    std::lock_guard lock(logMutex);
    dice_ = seedSource ? std::make_unique<FairDice>(seedSource()) : std::make_unique<FairDice>();
  }
  // The commitment is logged and sent before the first roll, and the seed follows in afterResult.
  // Players can then check that the dice were fixed beforehand; announcing it after a roll would
  // prove nothing.
  log_->commit(matchId_, game_, dice_->commitmentHex());
  resetBoard(static_cast<int>(players_.size()));
  for (auto& p : players_) p.boosters = settings_.boostersPerPlayer;
  Message deal = matchMessage("START_DEAL");
  deal["MATCH_ID"] = matchId_;
  deal["COMMITMENT"] = dice_->commitmentHex();
  send(deal);
  if (announcesBoosterWallet()) {
    for (const auto& p : players_) {
      Message wallet = matchMessage("BOOSTER_WALLET");
      wallet["PLAYER"] = p.id;
      wallet["VALUE"] = text(p.boosters);
      send(wallet);
    }
  }
  startTurn(0);
}

// Opens a turn for this seat unless the match has used up its turns. Extra turns come through here
// as well and count towards the limit: with 100 turns per player and 4 players, the 401st start
// ends in a draw, whoever took the earlier ones.
void TurnReferee::startTurn(int seat) {
  long long turns = 0;
  for (const auto& p : players_) turns += p.turnsTaken;
  if (turns >= static_cast<long long>(settings_.turnsPerPlayerBeforeDraw) * static_cast<long long>(players_.size())) {
    finishDraw();
    return;
  }
  current_ = seat;
  players_[seat].turnsTaken++;
  rolled_.clear();
  values_.clear();
  if (turnTimer_) ctx_.cancelTimer(std::exchange(turnTimer_, 0));
  // One timer covers the whole turn, including further rolls after a six and all moves;
  // announceRoll does not restart it. A setting of 0 turns the limit off.
  if (settings_.turnSeconds > 0) {
    turnTimer_ = ctx_.setTimer(std::chrono::milliseconds(static_cast<long long>(settings_.turnSeconds * 1000)),
                               [this] {
                                 turnTimer_ = 0;
                                 turnTimedOut();
                               });
  }
  Message turn = matchMessage("TURN");
  turn["PLAYER"] = players_[seat].id;
  send(turn);
  announceRoll();
}

void TurnReferee::announceRoll() {
  step_ = Step::Rolling;
  boosterActive_ = false;
  // The count is read before rolling, so the log gets the number of dice rolled before this one,
  // starting from the count of a fresh set.
  std::uint64_t number = dice_->count();
  // The value is fixed here by the server. The client shows it and confirms it with
  // DICE_ROLL_DONE.
  announced_ = dice_->roll();
  log_->roll(matchId_, number, players_[current_].id, announced_);
  Message roll = matchMessage("DICE_ROLL");
  roll["PLAYER"] = players_[current_].id;
  roll["VALUE"] = text(announced_);
  roll["BOOSTER"] = text(players_[current_].boosters);
  send(roll);
  scheduleComputer();
}

// Grants the booster for the current roll without charging it. The charge comes in handleRollDone
// if the player names another value, and announceRoll withdraws an unused grant at the next roll.
void TurnReferee::handleBoosterRequest(int seat) {
  Player& p = players_[seat];
  if (step_ != Step::Rolling || boosterActive_ || p.boosters <= 0) return;
  boosterActive_ = true;
  Message active = matchMessage("ACTIVE_BOOSTER");
  active["PLAYER"] = p.id;
  send(active);
}

void TurnReferee::handleRollDone(int seat, const nlohmann::ordered_json& json) {
  if (step_ != Step::Rolling) return;
  auto value = readInt(json, "VALUE");
  if (!value) return;
  // With 3 announced, a reply of 3 is accepted and costs nothing even if a booster is active. A
  // reply of 5 needs an active booster and uses one up; without it the message is ignored and the
  // roll stays open.
  if (*value != announced_) {
    // Only a granted booster lets the player name a different value.
    if (!boosterActive_ || *value < 1 || *value > 6) return;
    Player& p = players_[seat];
    p.boosters--;
    log_->booster(matchId_, p.id, *value);
    if (announcesBoosterWallet()) {
      Message wallet = matchMessage("BOOSTER_WALLET");
      wallet["PLAYER"] = p.id;
      wallet["VALUE"] = text(p.boosters);
      send(wallet);
    }
  }
  rollDone(*value);
}

// Records a confirmed value, from a person or a computer, and decides what follows. A six gives
// another roll, up to three in a turn: 6, 6, 4 offers all three values, while 6, 6, 6 loses them
// and ends the turn. A six chosen with a booster counts the same.
void TurnReferee::rollDone(int value) {
  // Makes computer timers set for the finished roll stale.
  ++stepSerial_;
  rolled_.push_back(value);
  const Player& p = players_[current_];
  Message done = matchMessage("DICE_ROLL_DONE_COMPLETE");
  done["PLAYER"] = p.id;
  done["VALUE"] = text(value);
  bool threeSixes = rolled_.size() == 3 && std::all_of(rolled_.begin(), rolled_.end(), [](int v) { return v == 6; });
  if (threeSixes) {
    rolled_.clear();
    done["STEPS"] = nlohmann::ordered_json::array();
    send(done);
    bonusTurns_ = 0;  // three sixes end the turn, extra turns included
    endTurn();
    return;
  }
  done["STEPS"] = rolled_;
  send(done);
  if (value == 6 && rolled_.size() < 3) {
    announceRoll();
    return;
  }
  // Values are handed over only when rolling is finished, so no move can be made between two
  // rolls.
  values_ = rolled_;
  offerMoves();
}

// Lists the values at least one of the current player's gotis can use, keeping repeats. If 6 can
// be used and 4 cannot, the values 6, 6, 4 give 6, 6.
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

// Sends one READY_GOTI for each goti that can move. With onlyTo set, the same offer goes to a
// single member, for a refused move or a reconnect, and no computer action is scheduled because
// the step itself has not changed.
void TurnReferee::offerMoves(std::string_view onlyTo) {
  std::vector<int> usable = usableValues();
  if (usable.empty()) {
    endTurn();  // nothing can use what is left: those values are lost
    return;
  }
  // Reached only with at least one usable value, so in the Choosing step there is a legal move to
  // make.
  step_ = Step::Choosing;
  const Player& p = players_[current_];
  // Clients apply each offer's list to all of the owner's gotis, so every offer carries the
  // values usable now; a goti is offered when it can use at least one of them.
  for (int g = 1; g <= gotis_; ++g) {
    bool movable = std::any_of(usable.begin(), usable.end(), [&](int v) { return canMove(current_, g, v); });
    if (!movable) continue;
    Message ready = matchMessage("READY_GOTI");
    ready["PLAYER"] = p.id;
    ready["POSITION"] = text(g);
    ready["STEPS"] = usable;
    if (onlyTo.empty())
      send(ready);
    else
      ctx_.sendToMember(onlyTo, ready.dump());
  }
  if (onlyTo.empty()) scheduleComputer();
}

void TurnReferee::handleSelect(int seat, const nlohmann::ordered_json& json) {
  if (step_ != Step::Choosing) return;
  auto goti = readInt(json, "POSITION");
  auto value = readInt(json, "STEPS");
  // A missing value gives end(), and the test below checks for that before canMove reads *value.
  auto it = value ? std::find(values_.begin(), values_.end(), *value) : values_.end();
  if (!goti || *goti < 1 || *goti > gotis_ || it == values_.end() || !canMove(seat, *goti, *value)) {
    // Refused; offer the legal moves again so an honest client that guessed wrong can go on.
    offerMoves(players_[seat].id);
    return;
  }
  ++stepSerial_;
  // Removes a single occurrence: choosing 6 from 6, 6, 4 leaves 6, 4.
  values_.erase(it);
  MoveOutcome outcome = applyMove(seat, *goti, *value);
  bonusTurns_ += outcome.bonusTurns;
  // A finished player wins at once, so left-over values and extra turns no longer matter.
  if (outcome.playerFinished) {
    finishWithWinner(seat);
    return;
  }
  if (values_.empty())
    endTurn();
  else
    offerMoves();
}

void TurnReferee::endTurn() {
  ++stepSerial_;
  if (computerTimer_) ctx_.cancelTimer(std::exchange(computerTimer_, 0));
  if (phase_ != Phase::Playing) return;
  values_.clear();
  // Extra turns earned by moves are played one at a time by the same player before the turn passes
  // on; an eliminated player forfeits them.
  if (bonusTurns_ > 0 && players_[current_].inMatch) {
    --bonusTurns_;
    startTurn(current_);
    return;
  }
  bonusTurns_ = 0;
  int n = static_cast<int>(players_.size());
  // Looks for the next seat still in the match, going round the table. With four seats, current_
  // at 2 and seat 3 out, it tries 3 and then settles on 0. The last step returns to current_, in
  // case nobody else is left.
  for (int i = 1; i <= n; ++i) {
    int next = (current_ + i) % n;
    if (players_[next].inMatch) {
      startTurn(next);
      return;
    }
  }
}

// With a limit of 3, the first two misses are announced as 1 of 3 and 2 of 3 and pass the turn on;
// the third eliminates the player. Extra turns are dropped either way, so an absent player does
// not hold up the table with them.
void TurnReferee::turnTimedOut() {
  if (phase_ != Phase::Playing) return;
  Player& p = players_[current_];
  p.misses++;
  Message miss = matchMessage("TURN_MISS");
  miss["PLAYER_ID"] = p.id;
  miss["VALUE"] = text(p.misses);
  miss["ROOM_MESSAGE"] = p.misses >= settings_.missedTurnLimit
                             ? "You missed " + text(p.misses) + " turns and are out of this match."
                             : "You missed your turn (" + text(p.misses) + " of " + text(settings_.missedTurnLimit) + ").";
  send(miss);
  bonusTurns_ = 0;
  if (p.misses >= settings_.missedTurnLimit)
    eliminate(current_);
  else
    endTurn();
}

void TurnReferee::eliminate(int seat) {
  Player& p = players_[seat];
  // Makes a second elimination harmless, for example when a player who was already put out for
  // missed turns then leaves the room.
  if (!p.inMatch || phase_ != Phase::Playing) return;
  p.inMatch = false;
  // The entry stays in players_ so that seat numbers remain valid; outOrder_ remembers who went
  // out first for the final ranking.
  outOrder_.push_back(seat);
  takeOffBoard(seat);
  std::vector<int> active;
  for (std::size_t i = 0; i < players_.size(); ++i)
    if (players_[i].inMatch) active.push_back(static_cast<int>(i));
  if (active.size() == 1) {
    finishWithWinner(active.front());
  } else if (active.empty()) {
    finishDraw();
  } else if (seat == current_) {
    bonusTurns_ = 0;
    endTurn();
  }
}

// ---- the end -------------------------------------------------------------------------

void TurnReferee::finishWithWinner(int winner) {
  // The order is the winner, then players still in the match by progress, then those eliminated,
  // the last one out ranked highest. If seat 2 wins, 0 leads 3 on the board and 1 was eliminated,
  // the ranking is 2, 0, 3, 1.
  std::vector<int> ranking{winner};
  std::vector<int> rest;
  for (std::size_t i = 0; i < players_.size(); ++i)
    if (players_[i].inMatch && static_cast<int>(i) != winner) rest.push_back(static_cast<int>(i));
  std::stable_sort(rest.begin(), rest.end(), [this](int a, int b) { return progress(a) > progress(b); });
  ranking.insert(ranking.end(), rest.begin(), rest.end());
  ranking.insert(ranking.end(), outOrder_.rbegin(), outOrder_.rend());
  Message result = resultMessage(ranking, terms_->prize);
  afterResult(result, ranking, false);
}

void TurnReferee::finishDraw() {
  std::vector<int> ranking;
  for (std::size_t i = 0; i < players_.size(); ++i)
    if (players_[i].inMatch) ranking.push_back(static_cast<int>(i));
  ranking.insert(ranking.end(), outOrder_.rbegin(), outOrder_.rend());
  afterResult(matchMessage("DRAW_GAME"), ranking, true);
}

// Announces the result, reveals the seed and books the money and the record. The ranking holds
// seat numbers, best first.
void TurnReferee::afterResult(const Message& resultIn, const std::vector<int>& ranking, bool draw) {
  // The phase changes before anything is sent, so later departures, moves and timeouts no longer
  // affect the match.
  phase_ = Phase::Finished;
  cancelTimers();
  ++stepSerial_;
  Message result = resultIn;
  result["MATCH_ID"] = matchId_;
  result["SEED"] = dice_->seedHex();
  send(result);
  log_->reveal(matchId_, dice_->seedHex());

  const bool paid = terms_->entryFee > 0;
  nlohmann::json record = nlohmann::json::array();
  for (std::size_t place = 0; place < ranking.size(); ++place) {
    const Player& p = players_[ranking[place]];
    // Computers keep their place in the ranking but get no prize and no record entry. If one wins,
    // no prize is booked, since only place 0 is paid.
    if (p.computer) continue;
    long long prize = 0;
    if (draw) {
      // In a draw the fee goes back to players still in the match; those eliminated earlier have
      // lost theirs.
      if (paid && p.inMatch) {
        book("REFUND", {{"match_id", matchId_}, {"user_id", p.id}, {"amount", text(terms_->entryFee)}, {"game", game_}},
             [](const ApiReply&) {}, settings_.bookingAttempts);
      }
    } else if (place == 0 && terms_->prize > 0) {
      prize = terms_->prize;
      book("PAY_PRIZE", {{"match_id", matchId_}, {"user_id", p.id}, {"amount", text(prize)}, {"game", game_}},
           [](const ApiReply&) {}, settings_.bookingAttempts);
    }
    // All players still in a drawn match share first place, while eliminated ones keep their
    // position. With three left and one out, the places are 1, 1, 1 and 4.
    std::string placeText = draw && p.inMatch ? "1" : text(static_cast<long long>(place) + 1);
    record.push_back({{"user_id", p.id}, {"place", placeText}, {"prize", text(prize)}});
  }
  if (!record.empty()) {
    book("MATCH_RECORD",
         {{"match_id", matchId_}, {"game", game_}, {"mode", modeName(terms_->mode)},
          {"entry_fee", text(terms_->entryFee)}, {"prize", text(draw ? 0 : terms_->prize)},
          {"result", draw ? "DRAW" : "WIN"}, {"players", record.dump()},
          {"commitment", dice_->commitmentHex()}, {"seed", dice_->seedHex()}},
         [](const ApiReply&) {}, settings_.bookingAttempts);
  }
  // Set only after all bookings have been started, so an early reply cannot close the room while
  // others are still to be made. If nothing is pending, the next call closes it at once.
  closeAfterBookings_ = true;
  closeWhenBooked();
}

// ---- computer players and resync -----------------------------------------------------

void TurnReferee::scheduleComputer() {
  if (!players_[current_].computer) return;
  if (computerTimer_) ctx_.cancelTimer(computerTimer_);
  // The timer keeps the serial of the step it was set for. If a roll, a move or the end of a turn
  // has raised stepSerial_ by then, the action no longer fits and is dropped.
  std::uint64_t serial = stepSerial_;
  computerTimer_ = ctx_.setTimer(std::chrono::milliseconds(static_cast<long long>(settings_.computerDelay * 1000)),
                                 [this, serial] {
                                   computerTimer_ = 0;
                                   if (serial == stepSerial_) computerAct();
                                 });
}

void TurnReferee::computerAct() {
  if (phase_ != Phase::Playing || !players_[current_].computer) return;
  if (step_ == Step::Rolling) {
    // A computer confirms the announced value as it is and so never uses a booster.
    rollDone(announced_);
    return;
  }
  auto [goti, value] = computerChoice(current_, usableValues());
  // The choice is packed like a client message, so a computer's move passes the same checks as a
  // person's.
  nlohmann::ordered_json choice{{"POSITION", text(goti)}, {"STEPS", text(value)}};
  handleSelect(current_, choice);
}

void TurnReferee::onMemberResumed(std::string_view user) { resync(user); }
void TurnReferee::onMemberRecovered(std::string_view user) { resync(user); }

// Brings a returning player up to date: first the board, then, if it is their turn, the step they
// have to answer. The announced value is repeated rather than rolled again, so reconnecting cannot
// change the dice, and the turn timer keeps running.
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

}  // namespace kelvora::room
