// TurnReferee, part one: construction, seating and the messages members send.
#include "match/TurnReferee.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <mutex>

#include "match/RefereeText.h"

namespace kelvora::room {

using namespace referee_detail;

namespace {

std::mutex logMutex;
std::shared_ptr<MatchLog> sharedLog;
std::map<std::string, std::shared_ptr<MatchLog>> fileLogs;

std::shared_ptr<MatchLog> logFor(const std::string& game, const MatchSettings& settings) {
    std::lock_guard lock(logMutex);
    if (sharedLog) return sharedLog;
    std::string path =
        settings.matchLogPath.empty() ? "var/room/" + game + "-matches.log" : settings.matchLogPath;
    auto& log = fileLogs[path];
    if (!log) {
        std::error_code ec;
        auto dir = std::filesystem::path(path).parent_path();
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

void TurnReferee::useSeedSource(std::function<DiceSeed()> source) {
    std::lock_guard lock(logMutex);
    seedSource = std::move(source);
}

std::unique_ptr<FairDice> TurnReferee::newDice() {
    std::lock_guard lock(logMutex);
    return seedSource ? std::make_unique<FairDice>(seedSource()) : std::make_unique<FairDice>();
}

TurnReferee::TurnReferee(RoomContext& ctx, std::string game, int maxSeats, int gotisPerPlayer)
    : ctx_(ctx),
      game_(std::move(game)),
      maxSeats_(maxSeats),
      gotis_(gotisPerPlayer),
      settings_(MatchSettings::fromJson(ctx.settings())),
      terms_(MatchTerms::forRoom(ctx.room(), settings_, maxSeats)),
      log_(logFor(game_, settings_)),
      settler_(Settler::installed(game_)) {
    if (!settler_) {
        // No server-wide settler (tests, benchmarks): bookings live as long as the room.
        Settler::Io io{
            [&ctx](std::string tag, ApiFields fields, std::function<void(const ApiReply&)> done) {
                ctx.callApi(std::move(tag), std::move(fields), std::move(done));
            },
            [&ctx](std::chrono::milliseconds after, std::function<void()> fn) {
                ctx.setTimer(after, std::move(fn));
            },
            [&ctx](std::string_view line) { ctx.log(line); }};
        settler_ = std::make_shared<Settler>(std::make_shared<SettlementJournal>(), std::move(io),
                                             settings_.bookingRetrySeconds,
                                             settings_.bookingRetryLongestSeconds);
    }
    if (!terms_) {
        phase_ = Phase::Refused;
        ctx_.log("table refused: unknown mode or an entry fee outside the stake table");
    }
}

TurnReferee::~TurnReferee() {
    cancelTimers();
}

void TurnReferee::cancelTimers() {
    for (TimerId* t : {&turnTimer_, &computerTimer_, &retryTimer_, &seatTimer_})
        if (*t) ctx_.cancelTimer(std::exchange(*t, 0));
}

void TurnReferee::send(const Message& message) {
    ctx_.sendToRoom(message.dump());
}

int TurnReferee::seatOf(std::string_view user) const {
    for (std::size_t i = 0; i < players_.size(); ++i)
        if (players_[i].id == user && !players_[i].computer) return static_cast<int>(i);
    return -1;
}

int TurnReferee::humansSeated() const {
    return static_cast<int>(std::count_if(players_.begin(), players_.end(),
                                          [](const Player& p) { return !p.computer && !p.gone; }));
}

void TurnReferee::recolor() {
    for (std::size_t i = 0; i < players_.size(); ++i)
        players_[i].color = colorOf(static_cast<int>(i), terms_->seats);
}

// ---- seating -------------------------------------------------------------------------

bool TurnReferee::acceptsMember(const Account& account) {
    if (phase_ == Phase::Refused) return false;
    if (seatOf(account.user_id) >= 0) return true;
    return phase_ == Phase::Waiting && humansSeated() < terms_->humanSeats;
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

void TurnReferee::handleLeave(int seat) {
    Player& p = players_[seat];
    switch (phase_) {
        case Phase::Waiting:
            players_.erase(players_.begin() + seat);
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

// ---- messages ------------------------------------------------------------------------

void TurnReferee::onMessage(const ClientMessage& message) {
    if (!message.json) return;  // plain text is not part of a match
    const auto& json = *message.json;
    const std::string& tag = message.tag;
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
        if (terms_->entryFee > 0 && players_[seat].coin < terms_->entryFee) {
            Message price = matchMessage("ROOM_PRICE");
            price["PLAYER_ID"] = players_[seat].id;
            price["VALUE"] = text(terms_->entryFee);
            send(price);
        }
        tryStart();
    } else if (tag == "LEAVE_GAME") {
        handleLeave(seat);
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

}  // namespace kelvora::room
