#include "core/Room.h"

#include <algorithm>
#include <iostream>

#include "core/ApiClient.h"
#include "core/EventLoop.h"
#include "core/Protocol.h"
#include "core/RandomIds.h"
#include "core/RoomServer.h"

namespace kelvora::room {

Room::Room(RoomServer& server, RoomDescription description, std::uint64_t seq, bool public_table,
           std::string bucket_key)
    : server_(server),
      description_(std::move(description)),
      seq_(seq),
      public_table_(public_table),
      bucket_key_(std::move(bucket_key)) {}

Room::~Room() {
    *alive_ = false;
    cancelGameTimers();
    if (written_ && server_.cluster())
        server_.cluster()->releaseSnapshot(description_.id, snapshot_match_);
}

void Room::startGame(const RoomGameFactory& factory) {
    try {
        game_ = factory(*this);
    } catch (const std::exception& e) {
        log(std::string("game could not start: ") + e.what());
    }
}

bool Room::isMember(const Session& session) const {
    return std::find(members_.begin(), members_.end(), &session) != members_.end();
}

int Room::freeSeatsFor(const std::string& user) {
    dropExpiredHolds();
    int held = 0;
    for (const auto& [holder, until] : holds_)
        if (holder != user) ++held;
    return description_.max_users - static_cast<int>(members_.size()) - held;
}

void Room::hold(const std::string& user, Clock::time_point until) {
    holds_[user] = until;
}

void Room::dropExpiredHolds() {
    auto now = Clock::now();
    std::erase_if(holds_, [&](const auto& h) { return h.second <= now; });
}

void Room::addMember(Session& session) {
    holds_.erase(session.user());
    members_.push_back(&session);
    session.room = this;
    session.subscribed = false;
}

void Room::eraseMember(Session& session) {
    std::erase(members_, &session);
    if (session.room == this) {
        session.room = nullptr;
        session.subscribed = false;
    }
}

void Room::broadcast(const SharedText& text, const Session* except, bool binary) {
    for (Session* s : members_)
        if (s->subscribed && s != except) server_.deliver(*s, text, binary);
}

void Room::cancelGameTimers() {
    for (TimerId id : game_timers_) server_.loop().cancelTimer(id);
    game_timers_.clear();
}

const std::string& Room::gameName() const {
    return server_.settings().game;
}

const nlohmann::json& Room::settings() const {
    static const nlohmann::json empty = nlohmann::json::object();
    const auto& games = server_.settings().games;
    auto it = games.find(server_.settings().game);
    return it == games.end() ? empty : *it;
}

std::vector<std::string> Room::members() const {
    std::vector<std::string> out;
    for (const Session* s : members_) out.push_back(s->user());
    return out;
}

Session* Room::memberByUser(std::string_view user) const {
    for (Session* s : members_)
        if (s->user() == user) return s;
    return nullptr;
}

const Account* Room::account(std::string_view user) const {
    const Session* s = memberByUser(user);
    return s ? &s->account : nullptr;
}

bool Room::isConnected(std::string_view user) const {
    const Session* s = memberByUser(user);
    return s && s->connection;
}

SharedText Room::chatEvent(std::string_view sender, std::string_view text) const {
    // Built by hand: this is the hottest frame of the server.
    auto frame = std::make_shared<std::string>();
    frame->reserve(text.size() + sender.size() + 48);
    *frame += R"({"op":"chat","room":")";
    *frame += description_.id;
    *frame += R"(","sender":)";
    protocol::appendQuoted(*frame, sender);
    *frame += R"(,"text":)";
    protocol::appendQuoted(*frame, text);
    *frame += '}';
    return frame;
}

void Room::sendToRoom(std::string text) {
    if (closing_) return;
    broadcast(chatEvent(kServerSender, text));
}

void Room::sendToMember(std::string_view user, std::string text) {
    if (closing_) return;
    Session* s = memberByUser(user);
    if (s && s->subscribed) server_.deliver(*s, chatEvent(kServerSender, text), false);
}

void Room::relayChat(std::string_view from_user, std::string text) {
    if (closing_ || !memberByUser(from_user)) return;
    broadcast(chatEvent(from_user, text));
}

TimerId Room::setTimer(std::chrono::milliseconds after, std::function<void()> fn) {
    auto id = std::make_shared<TimerId>(0);
    *id = server_.loop().startTimer(after, [this, alive = alive_, id, fn = std::move(fn)] {
        if (!*alive || closing_) return;
        game_timers_.erase(*id);
        try {
            fn();
        } catch (const std::exception& e) {
            log(std::string("game timer error: ") + e.what());
        }
        noteChanged();
    });
    game_timers_.insert(*id);
    return *id;
}

void Room::cancelTimer(TimerId id) {
    if (game_timers_.erase(id)) server_.loop().cancelTimer(id);
}

void Room::callApi(std::string tag, ApiFields fields, std::function<void(const ApiReply&)> done) {
    server_.api().call(std::move(tag), std::move(fields),
                       [this, alive = alive_, done = std::move(done)](const ApiReply& reply) {
                           if (!*alive || closing_) return;
                           try {
                               done(reply);
                           } catch (const std::exception& e) {
                               log(std::string("game api callback error: ") + e.what());
                           }
                           noteChanged();
                       });
}

void Room::setJoinable(bool joinable) {
    joinable_ = joinable;
    server_.roomChanged(*this);
}

void Room::removeMember(std::string_view user) {
    if (Session* s = memberByUser(user)) server_.removeFromRoom(*s, std::nullopt);
}

void Room::closeRoom() {
    server_.closeRoom(*this);
}

std::string Room::newMatchId() {
    return server_.settings().game + "-" + randomHex(12);
}

ServerShared& Room::shared() {
    return server_.shared();
}

void Room::log(std::string_view line) {
    std::cerr << "room " << description_.id << ": " << line << '\n';
}

}  // namespace kelvora::room
