// Rooms that outlive their node: a match room's state written for the other nodes of the
// cluster after each change, a room restored here from another node's state (its members
// dropped, each with a fresh recovery allowance), and the home check before money is booked.
#include <iostream>

#include "core/EventLoop.h"
#include "core/RoomServer.h"

namespace kelvora::room {
using namespace protocol;

namespace {

nlohmann::json accountJson(const Account& a) {
    return {{"user", a.user_id}, {"name", a.name},     {"image", a.image},
            {"coin", a.coin},    {"played", a.played}, {"won", a.won}};
}

Account accountFrom(const nlohmann::json& j) {
    return Account{j.at("user").get<std::string>(),
                   j.value("name", ""),
                   j.value("image", ""),
                   j.value("coin", 0LL),
                   j.value("played", 0LL),
                   j.value("won", 0LL)};
}

}  // namespace

// ---- Room ------------------------------------------------------------------------------

void Room::noteChanged() {
    ClusterLink* cluster = server_.cluster();
    if (snapshot_queued_ || closing_ || !game_ || !cluster || !cluster->keepsSnapshots() ||
        !game_->restorable())
        return;
    snapshot_queued_ = true;
    // Once per turn of the loop, however many hooks and timers changed the game meanwhile.
    server_.loop().post([this, alive = alive_] {
        if (!*alive) return;
        snapshot_queued_ = false;
        writeSnapshot();
    });
}

void Room::writeSnapshot() {
    if (closing_ || !game_) return;
    ClusterLink* cluster = server_.cluster();
    nlohmann::json game;
    try {
        game = game_->snapshot();
    } catch (const std::exception& e) {
        log(std::string("game snapshot error: ") + e.what());
    }
    if (game.is_null() || !game.is_object()) {
        // Nothing another node could go on from (yet, or any more).
        if (written_) cluster->releaseSnapshot(description_.id, snapshot_match_);
        written_ = false;
        last_snapshot_.clear();
        return;
    }
    std::string match = game.value("match", "");
    snapshot_match_ = match;
    std::string text = server_.roomSnapshot(*this, std::move(game)).dump();
    if (text == last_snapshot_) return;
    last_snapshot_ = text;
    nlohmann::json sessions = nlohmann::json::array();
    for (const Session* s : members_) sessions.push_back({s->secret, s->user()});
    cluster->saveSnapshot(description_.id, match, sessions.dump(), text, server_.loopIndex(),
                          [this, alive = alive_](int saved) {
                              if (!*alive) return;
                              if (saved == 1) {
                                  written_ = true;
                              } else if (saved == 0) {
                                  written_ = false;
                                  server_.roomTakenOver(description_.id);
                              } else {
                                  last_snapshot_.clear();  // written again on the next change
                              }
                          });
}

bool Room::restoreGame(const nlohmann::json& snapshot) {
    if (!game_) return false;
    try {
        return game_->restore(snapshot);
    } catch (const std::exception& e) {
        log(std::string("game restore error: ") + e.what());
        return false;
    }
}

void Room::confirmHome(std::function<void(bool home)> then) {
    ClusterLink* cluster = server_.cluster();
    // Only a room whose state reached Redis can have been taken over by another node.
    if (!cluster || !written_) return then(true);
    written_ = false;
    last_snapshot_.clear();
    server_.homeCheck(+1);
    cluster->confirmHome(description_.id, snapshot_match_, server_.loop(),
                         [server = &server_, then = std::move(then)](bool home) {
                             server->homeCheck(-1);
                             then(home);
                         });
}

// ---- RoomServer ------------------------------------------------------------------------

nlohmann::json RoomServer::roomSnapshot(const Room& room, nlohmann::json game) const {
    const RoomDescription& d = room.room();
    nlohmann::json properties = nlohmann::json::object();
    for (const auto& [k, v] : d.properties) properties[k] = v;
    nlohmann::json members = nlohmann::json::array();
    for (const Session* s : room.memberSessions())
        members.push_back({{"session", s->secret},
                           {"subscribed", s->subscribed},
                           {"account", accountJson(s->account)}});
    return {{"room",
             {{"id", d.id},
              {"name", d.name},
              {"owner", d.owner},
              {"max_users", d.max_users},
              {"properties", std::move(properties)}}},
            {"members", std::move(members)},
            {"game", std::move(game)}};
}

void RoomServer::restoreRoom(const nlohmann::json& snapshot) {
    std::string id = "?";
    try {
        const auto& r = snapshot.at("room");
        RoomDescription d;
        d.id = r.at("id").get<std::string>();
        id = d.id;
        d.name = r.value("name", "");
        d.owner = r.value("owner", "");
        d.max_users = r.at("max_users").get<int>();
        for (const auto& [k, v] : r.at("properties").items())
            d.properties[k] = v.get<std::string>();
        if (rooms_.find(d.id)) return;  // here already
        Room* room = rooms_.adopt(*this, std::move(d));
        if (!room) {
            std::cerr << "kelvora-room: room " << id
                      << " cannot be taken over: its code is taken\n";
            return;
        }
        room->startGame(factory_);
        for (const auto& m : snapshot.at("members")) {
            std::string secret = m.at("session").get<std::string>();
            Account account = accountFrom(m.at("account"));
            if (secret.empty() || sessions_.count(secret)) continue;
            // The member's session is this node's from now on; a recovery on any node finds it.
            auto session = placeHandedSession(account, secret);
            Session& s = *session;
            sessions_.emplace(secret, std::move(session));
            room->addMember(s);
            s.subscribed = m.value("subscribed", false);
            expireLater(s);
        }
        if (!room->restoreGame(snapshot.at("game"))) {
            room->log("cannot go on from the state of its gone node: closed");
            closeRoom(*room);
            return;
        }
        rooms_.refresh(*room);
        room->log("taken over from a gone node with " +
                  std::to_string(room->memberSessions().size()) + " members waiting to recover");
        room->noteChanged();  // written out again, as this node's
    } catch (const std::exception& e) {
        std::cerr << "kelvora-room: room " << id << " cannot be taken over: " << e.what() << '\n';
        if (Room* room = rooms_.find(id)) closeRoom(*room);
    }
}

void RoomServer::roomTakenOver(const std::string& id) {
    Room* room = rooms_.find(id);
    if (!room || room->isClosing()) return;
    room->log("another node has taken this room over: closed here, nothing booked");
    room->forgetSnapshot();
    auto members = room->memberSessions();
    std::vector<std::string> secrets;
    for (Session* s : members) secrets.push_back(s->secret);
    closeRoom(*room);
    // The members' sessions went with the room: whatever is left of them here ends (their
    // records in Redis name the other node, so ending them here leaves those alone).
    for (const auto& secret : secrets) {
        auto it = sessions_.find(secret);
        if (it == sessions_.end()) continue;
        Session& session = *it->second;
        if (session.connection) {
            Connection* old = session.connection;
            detach(session);
            old->close(1001);
        }
        endSession(session, LeaveReason::Replaced);
    }
}

}  // namespace kelvora::room
