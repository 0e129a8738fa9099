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
        auto held = std::exchange(st->held, {});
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
        // What the client sent behind the request, in order, wherever it is served now.
        for (auto& [binary, frame] : held) {
            ConnState* now = state(id);
            if (!now) break;
            if (binary)
                onBinary(*now->connection, std::move(frame));
            else
                onText(*now->connection, std::move(frame));
        }
    });
    return true;
}

void RoomServer::relayTo(ConnState& st, const std::string& node, const Json& req) {
    if (st.deadline) loop_.cancelTimer(std::exchange(st.deadline, 0));
    std::optional<Account> account;
    std::string secret;
    if (Session* session = st.session) {
        // The session goes over to the home node: it is in no room here any more.
        removeFromRoom(*session, LeaveReason::Left);
        if (session->expiry) loop_.cancelTimer(std::exchange(session->expiry, 0));
        account = session->account;
        secret = session->secret;
        session->connection = nullptr;
        st.session = nullptr;
        directory_.eraseSession(secret, account->user_id);
        sessions_.erase(secret);
    }
    st.relay_node = node;
    cluster_->relayOpen(node, st.connection->id(), index_, account ? &*account : nullptr, secret,
                        req.dump());
}

void RoomServer::takeFrame(ConnState& st, bool binary, std::string frame) {
    if (st.asking) {
        st.held.emplace_back(binary, std::move(frame));
        return;
    }
    cluster_->relayFrame(st.relay_node, st.connection->id(), binary, frame);
}

void RoomServer::adoptRelayed(Connection& connection, const Account* account,
                              const std::string& secret, const std::string& request) {
    Moving moving;
    moving.tokens = settings_.frame_burst;
    moving.last_frame = Clock::now();
    moving.request = Json::parse(request, nullptr, false);
    if (!moving.request.is_object()) moving.request = Json::object();
    if (account) {
        auto session = std::make_unique<Session>();
        session->secret = secret;
        session->account = *account;
        if (auto previous = directory_.placeSession(secret, account->user_id, index_)) {
            if (previous->second == index_) {
                endReplaced(previous->first);
            } else {
                RoomServer& there = directory_.server(previous->second);
                there.loop().post([&there, old = previous->first] { there.endReplaced(old); });
            }
        }
        moving.session = std::move(session);
    }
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
