// RoomServer as one node of a cluster: asking where a request is served, relaying a client to
// the node that serves it, and serving clients other nodes relay here.
#include "core/EventLoop.h"
#include "core/RoomServer.h"

namespace kelvora::room {
using namespace protocol;

bool RoomServer::askCluster(ConnState& st, const Json& req,
                            std::function<void(ClusterLink::Where)> lookup) {
    // Asked once, where the request first came in: a relayed client or a request moved
    // between this node's loops is already where it belongs.
    if (!cluster_ || st.placed || st.moves > 0 || st.connection->relayed()) return false;
    st.asking = true;
    auto id = st.connection->id();
    lookup([this, id, req, alive = alive_](std::optional<std::string> node) {
        if (!*alive) return;
        ConnState* st = state(id);
        if (!st) return;
        st->asking = false;
        if (node && *node != cluster_->node()) {
            relayTo(*st, *node, req);
        } else {
            st->placed = true;
            try {
                handle(*st, req);
            } catch (const std::exception&) {
                error(*st, req, kBadRequest, "bad_request");
            }
            if (ConnState* after = state(id)) after->placed = false;
        }
        // What the client sent behind the request, in order, wherever it is served now (a
        // move to another loop takes the frames still held along).
        replayHeld(id);
    });
    return true;
}

std::optional<std::pair<Account, std::string>> RoomServer::releaseSession(ConnState& st) {
    if (st.deadline) loop_.cancelTimer(std::exchange(st.deadline, 0));
    Session* session = st.session;
    if (!session) return std::nullopt;
    // The session goes over to another node: it is in no room here any more.
    removeFromRoom(*session, LeaveReason::Left);
    if (session->expiry) loop_.cancelTimer(std::exchange(session->expiry, 0));
    std::pair<Account, std::string> out{session->account, session->secret};
    session->connection = nullptr;
    st.session = nullptr;
    directory_.eraseSession(out.second, out.first.user_id);
    sessions_.erase(out.second);
    return out;
}

std::unique_ptr<Session> RoomServer::placeHandedSession(const Account& account,
                                                        const std::string& secret) {
    auto session = std::make_unique<Session>();
    session->secret = secret;
    session->account = account;
    if (auto previous = directory_.placeSession(secret, account.user_id, index_)) {
        if (previous->second == index_) {
            endReplaced(previous->first);
        } else {
            RoomServer& there = directory_.server(previous->second);
            there.loop().post([&there, old = previous->first] { there.endReplaced(old); });
        }
    }
    return session;
}

void RoomServer::relayTo(ConnState& st, const std::string& node, const Json& req) {
    auto session = releaseSession(st);
    st.relay_node = node;
    cluster_->relayOpen(node, st.connection->id(), index_, session ? &session->first : nullptr,
                        session ? session->second : std::string(), req.dump());
}

bool RoomServer::reroute(ConnState& st, const std::string& frame) {
    // Only a request can name a room; anything else passes through unread.
    if (frame.find("join") == std::string::npos && frame.find("create") == std::string::npos)
        return false;
    Json req = Json::parse(frame, nullptr, false);
    if (!req.is_object()) return false;
    Lookup lookup = placingLookup(req);
    if (!lookup) return false;
    st.asking = true;
    auto id = st.connection->id();
    lookup([this, id, req, frame, alive = alive_](std::optional<std::string> node) {
        if (!*alive) return;
        ConnState* st = state(id);
        if (!st || st->relay_node.empty()) return;
        if (!node || *node == st->relay_node) {
            // Served where the client is served now (or no answer: it is asked there).
            st->asking = false;
            cluster_->relayFrame(st->relay_node, id, false, frame);
            return replayHeld(id);
        }
        // Still asking: what the client sends next waits until the session is back here.
        st->reroute_node = *node;
        st->reroute = req;
        cluster_->relayTakeBack(st->relay_node, id);
    });
    return true;
}

std::optional<std::pair<Account, std::string>> RoomServer::handBackRelayed(Connection& connection) {
    ConnState* st = state(connection.id());
    if (!st) return std::nullopt;
    auto session = releaseSession(*st);
    connections_.erase(connection.id());
    return session;
}

void RoomServer::relayedBack(std::uint64_t connection_id, const Account* account,
                             const std::string& secret) {
    ConnState* st = state(connection_id);
    if (!st || st->relay_node.empty()) return;
    std::string node = std::exchange(st->reroute_node, {});
    Json req = std::exchange(st->reroute, {});
    st->relay_node.clear();
    st->asking = false;
    if (node.empty() || node == cluster_->node()) {
        // The room is this node's own: the client is served here from now on.
        if (account) {
            auto session = placeHandedSession(*account, secret);
            session->connection = st->connection;
            st->session = session.get();
            sessions_.emplace(secret, std::move(session));
        }
        st->placed = true;
        try {
            if (req.is_object()) handle(*st, req);
        } catch (const std::exception&) {
            error(*st, req, kBadRequest, "bad_request");
        }
        if (ConnState* after = state(connection_id)) after->placed = false;
    } else {
        st->relay_node = node;
        cluster_->relayOpen(node, connection_id, index_, account, secret, req.dump());
    }
    replayHeld(connection_id);
}

void RoomServer::replayHeld(std::uint64_t connection_id) {
    for (ConnState* st = state(connection_id); st && !st->held.empty() && !st->asking;
         st = state(connection_id)) {
        auto [binary, frame] = std::move(st->held.front());
        st->held.pop_front();
        Connection& connection = *st->connection;
        if (binary)
            onBinary(connection, std::move(frame));
        else
            onText(connection, std::move(frame));
    }
}

void RoomServer::takeFrame(ConnState& st, bool binary, std::string frame) {
    if (st.asking) {
        st.held.emplace_back(binary, std::move(frame));
        return;
    }
    if (!binary && reroute(st, frame)) return;
    cluster_->relayFrame(st.relay_node, st.connection->id(), binary, frame);
}

void RoomServer::adoptRelayed(Connection& connection, const Account* account,
                              const std::string& secret, const std::string& request) {
    Moving moving;
    moving.tokens = settings_.frame_burst;
    moving.last_frame = Clock::now();
    moving.request = Json::parse(request, nullptr, false);
    if (!moving.request.is_object()) moving.request = Json::object();
    if (account) moving.session = placeHandedSession(*account, secret);
    arrive(connection, moving);
}

void RoomServer::relayedOut(std::uint64_t connection_id, int kind, std::string payload) {
    ConnState* st = state(connection_id);
    if (!st || st->relay_node.empty()) return;
    auto frame = std::make_shared<const std::string>(std::move(payload));
    if (kind == -1)
        st->connection->sendText(frame);
    else if (kind == -2)
        st->connection->sendBinary(frame);
    else
        st->connection->close(kind);
}

}  // namespace kelvora::room
