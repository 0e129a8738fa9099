/*
 * Carries client connections on one event loop through sign-in, recovery, loss, replacement and
 * end. Text frames are charged against a token bucket and dispatched by "op"; a connect request
 * becomes a session only after an asynchronous token check. Connections and sessions live in
 * separate maps and point at each other, so a session can outlive its socket: its frames are then
 * kept until it is recovered or its timer ends it. A connection can also move to another loop with
 * its session, where the request that caused the move is handled again.
 */
#include "core/RoomServer.h"

#include <algorithm>
#include <iostream>

#include "core/ApiClient.h"
#include "core/EventLoop.h"
#include "core/RandomIds.h"

namespace kelvora::room {
using namespace protocol;

namespace {

// Integers come back as decimal text, so a user_id of 42 and one of "42" compare alike. A missing
// field or one of another type gives an empty string.
std::string text(const nlohmann::json& data, const char* key) {
    auto it = data.find(key);
    if (it == data.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return {};
}

// Reads through text(), so 12 and "12" both give 12. Empty, non-numeric and out-of-range values
// make stoll throw and end as 0.
long long number(const nlohmann::json& data, const char* key) {
    try {
        return std::stoll(text(data, key));
    } catch (...) {
        return 0;
    }
}

const std::string* stringField(const nlohmann::json& req, const char* key) {
    auto it = req.find(key);
    return it != req.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

// Without a shared directory the server makes its own for one loop and uses index 0, whatever
// index was passed. The members are initialized in declaration order, so own_directory_ exists
// before directory_ refers to it.
RoomServer::RoomServer(RoomServerSettings settings, EventLoop& loop, ApiClient& api,
                       RoomGameFactory factory, ServerDirectory* directory, std::size_t loop_index)
    : settings_(std::move(settings)),
      own_directory_(directory ? nullptr : std::make_unique<ServerDirectory>(1)),
      directory_(directory ? *directory : *own_directory_),
      index_(directory ? loop_index : 0),
      loop_(loop),
      api_(api),
      factory_(std::move(factory)) {
    directory_.attach(index_, *this);
}

// Timer and API callbacks hold their own share of this flag, so they can still read it after the
// server is gone and return before touching a member.
RoomServer::~RoomServer() {
    *alive_ = false;
}

RoomServer::Stats RoomServer::stats() const {
    return {connections_.size(), sessions_.size(), rooms_.size()};
}

RoomServer::ConnState* RoomServer::state(std::uint64_t connection_id) {
    auto it = connections_.find(connection_id);
    return it == connections_.end() ? nullptr : &it->second;
}

void RoomServer::send(ConnState& st, const Object& frame) {
    st.connection->sendText(encode(frame));
}

// The request's "seq" is echoed only when it is an integer; callers without a usable request pass
// an empty object and get an answer without one.
void RoomServer::reply(ConnState& st, const Json& req, Object frame) {
    if (auto it = req.find("seq"); it != req.end() && it->is_number_integer()) frame["seq"] = *it;
    send(st, frame);
}

void RoomServer::error(ConnState& st, const Json& req, int code, const char* reason) {
    reply(st, req, Object{{"op", "error"}, {"code", code}, {"reason", reason}});
}

void RoomServer::deliver(Session& session, const SharedText& frame, bool binary) {
    if (session.connection) {
        if (binary)
            session.connection->sendBinary(frame);
        else
            session.connection->sendText(frame);
        return;
    }
    session.kept.emplace_back(binary, frame);
    session.kept_bytes += frame->size();
    // The oldest frames go first: with a limit of 3 messages, a fourth pushes out the first. A
    // frame larger than the byte limit empties the whole queue, itself included.
    while (session.kept.size() > settings_.kept_messages ||
           session.kept_bytes > settings_.kept_bytes) {
        session.kept_bytes -= session.kept.front().second->size();
        session.kept.pop_front();
    }
}

void RoomServer::onOpen(Connection& connection) {
    ConnState& st = connections_[connection.id()];
    st.connection = &connection;
    st.tokens = settings_.frame_burst;
    st.last_frame = Clock::now();
    startDeadline(st);
}

void RoomServer::startDeadline(ConnState& st) {
    auto id = st.connection->id();
    st.deadline = loop_.startTimer(settings_.connect_deadline, [this, id, alive = alive_] {
        if (!*alive) return;
        ConnState* s = state(id);
        if (s && !s->session) {
            // Cleared before the close, so that onClosed() does not cancel a timer that has
            // already fired.
            s->deadline = 0;
            s->connection->close(1008);
        }
    });
}

bool RoomServer::admitFrame(ConnState& st, const Json& req) {
    auto now = Clock::now();
    double elapsed = std::chrono::duration<double>(now - st.last_frame).count();
    st.last_frame = now;
    // Tokens grow with the time since the last frame, refused or not, up to the burst. At 10
    // frames per second, 0.4 tokens become 0.9 after 0.05 s, which refuses the frame; 0.02 s later
    // they are 1.1, which admits one and leaves 0.1.
    st.tokens = std::min(settings_.frame_burst, st.tokens + elapsed * settings_.frames_per_second);
    if (st.tokens >= 1) {
        st.tokens -= 1;
        st.refused_in_row = 0;
        return true;
    }
    // Counts refusals since the last admitted frame. With a limit of 3, two are answered and the
    // third closes the connection.
    if (++st.refused_in_row >= settings_.refused_frames_before_close)
        st.connection->close(1008);
    else
        error(st, req, kTooMany, "rate_limited");  // carries the request's seq
    return false;
}

void RoomServer::onText(Connection& connection, std::string frame) {
    ConnState* st = state(connection.id());
    if (!st) return;
    // While another node serves the client or a lookup is out, the frame goes on raw: it is
    // neither parsed nor charged here.
    if (!st->relay_node.empty() || st->asking) return takeFrame(*st, false, std::move(frame));
    // With exceptions off, bad JSON gives a discarded value. It is charged before it is rejected,
    // so malformed frames use up tokens too.
    Json req = Json::parse(frame, nullptr, false);
    if (!admitFrame(*st, req.is_object() ? req : Json::object())) return;
    if (req.is_discarded() || !req.is_object())
        return error(*st, Json::object(), kBadRequest, "bad_json");
    try {
        handle(*st, req);
    } catch (const std::exception& e) {
        error(*st, req, kBadRequest, "bad_request");
    }
}

void RoomServer::onBinary(Connection& connection, std::string bytes) {
    ConnState* st = state(connection.id());
    if (st && (!st->relay_node.empty() || st->asking))
        return takeFrame(*st, true, std::move(bytes));
    if (!st || !admitFrame(*st, Json::object())) return;
    // Binary frames have no request object, so their errors carry no seq.
    if (!st->session) return error(*st, Json::object(), kBadRequest, "not_connected");
    binaryUpdate(*st, *st->session, bytes);
}

void RoomServer::handle(ConnState& st, const Json& req) {
    const std::string* op = stringField(req, "op");
    if (!op) return error(st, req, kBadRequest, "unknown_op");
    if (*op == "ping") return reply(st, req, Object{{"op", "pong"}});
    if (*op == "connect") return opConnect(st, req);
    if (*op == "recover") return opRecover(st, req);
    static const char* const kSessionOps[] = {"disconnect", "create", "join", "join_properties",
                                              "subscribe",  "leave",  "chat", "pause",
                                              "resume"};
    // Checked before the session, so an unknown op is named as such even to a client that is not
    // connected. A new session op belongs both in this list and in the chain below; listed alone,
    // it would get no answer.
    if (std::find(std::begin(kSessionOps), std::end(kSessionOps), *op) == std::end(kSessionOps))
        return error(st, req, kBadRequest, "unknown_op");
    if (!st.session) return error(st, req, kBadRequest, "not_connected");
    Session& session = *st.session;
    if (*op == "disconnect") return opDisconnect(st, req);
    if (*op == "create") return opCreate(st, session, req);
    if (*op == "join") return opJoin(st, session, req);
    if (*op == "join_properties") return opJoinProperties(st, session, req);
    if (*op == "subscribe") return opSubscribe(st, session, req);
    if (*op == "leave") return opLeave(st, session, req);
    if (*op == "chat") return opChat(st, session, req);
    if (*op == "pause") return opPause(st, session, req, true);
    if (*op == "resume") return opPause(st, session, req, false);
}

void RoomServer::opConnect(ConnState& st, const Json& req) {
    auto result = [&](int code) {
        reply(st, req, Object{{"op", "connect_result"}, {"code", code}});
    };
    // One session per connection, and no second connect or recover while a token check is out.
    if (st.session || st.verifying) return result(kBadRequest);
    const std::string* user = stringField(req, "user");
    const std::string* auth = stringField(req, "auth");
    const std::string* key = stringField(req, "app_key");
    // A user id has 1 to 64 bytes and must not start with '#'.
    if (!user || !auth || user->empty() || user->size() > 64 || (*user)[0] == '#')
        return result(kBadRequest);
    if (!settings_.app_key.empty() && (!key || *key != settings_.app_key)) return result(kRefused);
    if (auth->empty()) return result(kRefused);
    st.verifying = true;
    auto id = st.connection->id();
    // The callback takes the connection's id and copies of the request and user, because the
    // connection may close before the answer comes.
    api_.call("VERIFY_TOKEN", {{"token", *auth}, {"game", settings_.game}},
              [this, id, req, user = *user, alive = alive_](const ApiReply& reply) {
                  if (*alive) finishConnect(id, req, user, reply);
              });
}

void RoomServer::finishConnect(std::uint64_t connection_id, const Json& req,
                               const std::string& user, const ApiReply& api_reply) {
    ConnState* st = state(connection_id);
    if (!st) return;
    st->verifying = false;
    auto result = [&](int code) {
        reply(*st, req, Object{{"op", "connect_result"}, {"code", code}});
    };
    if (!api_reply.transport_ok) return result(kConnectionError);
    if (api_reply.status != "OK" && api_reply.status != "NOT_VALID") {
        // Not the player's fault (a wrong server key, say): tell the operator, not the player.
        std::cerr << "kelvora-room: VERIFY_TOKEN answered " << api_reply.status << '\n';
        return result(kConnectionError);
    }
    // The token must belong to the user the client named; a valid token of another user is refused
    // just like an invalid one.
    if (api_reply.status != "OK" || text(api_reply.data, "user_id") != user)
        return result(kRefused);

    auto session = std::make_unique<Session>();
    session->secret = randomHex(16);
    // A user's earlier session comes back as its secret and loop index, and is ended so that the
    // new one takes its place.
    if (auto previous = directory_.placeSession(session->secret, user, index_)) {
        if (previous->second == index_) {
            endReplaced(previous->first);
            // Ending the old session closes a connection and runs room code, so this connection is
            // looked up again before use.
            st = state(connection_id);
            if (!st) return;
        } else {
            RoomServer& there = directory_.server(previous->second);
            // The other loop's sessions are changed only on that loop, so the work is posted
            // there.
            there.loop().post([&there, secret = previous->first] { there.endReplaced(secret); });
        }
    }
    const Json& d = api_reply.data;
    session->account = Account{user,
                               text(d, "name"),
                               text(d, "image"),
                               number(d, "coin"),
                               number(d, "played"),
                               number(d, "won")};
    session->connection = st->connection;
    // The raw pointer stays valid when the map takes over the unique_ptr, as the Session object
    // itself does not move.
    st->session = session.get();
    std::string secret = session->secret;
    sessions_.emplace(secret, std::move(session));
    if (st->deadline) loop_.cancelTimer(std::exchange(st->deadline, 0));
    reply(*st, req,
          Object{{"op", "connect_result"},
                 {"code", kSuccess},
                 {"user", user},
                 {"session", secret},
                 {"allowance", settings_.recovery_allowance.count()}});
}

void RoomServer::opRecover(ConnState& st, const Json& req) {
    auto result = [&](int code) {
        reply(st, req, Object{{"op", "connect_result"}, {"code", code}});
    };
    if (st.session || st.verifying) return result(kBadRequest);
    const std::string* secret = stringField(req, "session");
    if (!secret) return result(kBadRequest);
    auto it = sessions_.find(*secret);
    if (it == sessions_.end()) {
        // A session on another loop pulls the connection there, as long as moves are left. One
        // unknown to the whole process is asked of the cluster, whose answer comes later;
        // everything else is not found.
        auto where = directory_.sessionLoop(*secret);
        if (where && *where != index_ && mayMove(st)) return moveConnection(st, *where, req);
        if (!where && askCluster(st, req, [&](ClusterLink::Where done) {
                cluster_->sessionNode(*secret, loop_, std::move(done));
            }))
            return;
        return result(kNotFound);
    }
    Session& session = *it->second;
    // Read before the new connection is set. Only a session that had lost its socket was announced
    // as paused, so only that one is announced as resumed.
    bool was_dropped = !session.connection;
    if (session.connection) {
        // A half-open old socket: the session moves to the new one.
        Connection* old = session.connection;
        // Detached before the close, so that onClosed() finds no session on the old socket and
        // does not start the recovery timer.
        detach(session);
        old->close(1000);
    } else if (session.expiry) {
        loop_.cancelTimer(std::exchange(session.expiry, 0));
    }
    session.connection = st.connection;
    st.session = &session;
    if (st.deadline) loop_.cancelTimer(std::exchange(st.deadline, 0));
    Object frame{{"op", "connect_result"},
                 {"code", kRecovered},
                 {"user", session.user()},
                 {"session", session.secret},
                 {"allowance", settings_.recovery_allowance.count()}};
    if (session.room) {
        frame["room"] = session.room->room().id;
        frame["subscribed"] = session.subscribed;
    }
    reply(st, req, std::move(frame));
    // The result frame has gone out first, so the client knows it has recovered before the missed
    // frames arrive, oldest first. The queue is moved out because deliver() may append to it.
    auto kept = std::move(session.kept);
    session.kept.clear();
    session.kept_bytes = 0;
    for (auto& [binary, text] : kept) deliver(session, text, binary);
    if (session.room && was_dropped) {
        Room& room = *session.room;
        Object event = memberEvent("user_resumed", room, session.user());
        event["reason"] = "connection";
        room.broadcast(encode(event), &session);
        room.hook([&](RoomGame& g) { g.onMemberRecovered(session.user()); });
    }
}

void RoomServer::opDisconnect(ConnState& st, const Json& req) {
    reply(st, req, Object{{"op", "disconnect_result"}, {"code", kSuccess}});
    Connection* connection = st.connection;
    // The session ends before the socket closes; otherwise onClosed() would treat this as a lost
    // connection and keep the session for recovery.
    endSession(*st.session, LeaveReason::Disconnected);
    connection->close(1000);
}

void RoomServer::onClosed(Connection& connection) {
    ConnState* st = state(connection.id());
    if (!st) return;
    if (st->deadline) loop_.cancelTimer(st->deadline);
    if (!st->relay_node.empty()) cluster_->relayClosed(st->relay_node, connection.id());
    // Saved because erasing the entry destroys `st`.
    Session* session = st->session;
    connections_.erase(connection.id());
    if (session) {
        session->connection = nullptr;
        dropSession(*session);
    }
}

void RoomServer::expireLater(Session& session) {
    std::string secret = session.secret;
    session.expiry = loop_.startTimer(settings_.recovery_allowance, [this, secret, alive = alive_] {
        if (!*alive) return;
        auto it = sessions_.find(secret);
        // The session may have ended or found a new connection since the timer was started.
        if (it == sessions_.end() || it->second->connection) return;
        // This timer has fired, so endSession() must not cancel it.
        it->second->expiry = 0;
        endSession(*it->second, LeaveReason::Expired);
    });
}

void RoomServer::dropSession(Session& session) {
    // The session keeps its place in the room for now; it is removed only if the allowance runs
    // out.
    expireLater(session);
    if (Room* room = session.room) {
        Object event = memberEvent("user_paused", *room, session.user());
        event["reason"] = "connection";
        room->broadcast(encode(event), &session);
        room->hook([&](RoomGame& g) { g.onMemberDropped(session.user()); });
    }
}

void RoomServer::detach(Session& session) {
    if (!session.connection) return;
    // Both directions are cleared. A pointer left in the connection's state would let onClosed()
    // reach a session that may already be destroyed.
    if (ConnState* st = state(session.connection->id())) st->session = nullptr;
    session.connection = nullptr;
}

void RoomServer::endSession(Session& session, LeaveReason why) {
    if (session.expiry) loop_.cancelTimer(std::exchange(session.expiry, 0));
    detach(session);
    // Leaving the room needs the live session, so this comes before it is erased.
    removeFromRoom(session, why);
    // A copy, because the session's own string is destroyed with it during the erase.
    std::string secret = session.secret;
    directory_.eraseSession(secret, session.user());
    sessions_.erase(secret);  // destroys `session`
}

void RoomServer::endReplaced(const std::string& secret) {
    auto it = sessions_.find(secret);
    if (it == sessions_.end()) return;  // on its way to another loop, which ends it on arrival
    Session& previous = *it->second;
    if (previous.connection) {
        previous.connection->sendText(encode(Object{{"op", "session_replaced"}}));
        previous.connection->close(1000);
    }
    endSession(previous, LeaveReason::Replaced);
}

void RoomServer::moveConnection(ConnState& st, std::size_t loop, const Json& req) {
    Connection& connection = *st.connection;
    // The callback shares this object through a pointer, since its unique_ptr to the session makes
    // it impossible to copy.
    auto moving = std::make_shared<Moving>();
    moving->tokens = st.tokens;
    moving->last_frame = st.last_frame;
    moving->refused_in_row = st.refused_in_row;
    moving->request = req;
    // Counts this move. With kMaxMoves at 3, a request at 0, 1 or 2 may still move, and at 3
    // mayMove() refuses.
    moving->moves = st.moves + 1;
    moving->held = std::move(st.held);
    if (st.deadline) loop_.cancelTimer(std::exchange(st.deadline, 0));
    if (Session* session = st.session) {
        // A session is in rooms of its own loop only.
        removeFromRoom(*session, LeaveReason::Left);
        auto it = sessions_.find(session->secret);
        session->connection = nullptr;
        // The session leaves this map but not the directory. If it is replaced on the way,
        // endReplaced() finds nothing here and arrive() ends it instead.
        moving->session = std::move(it->second);
        sessions_.erase(it);
    }
    // Destroys `st`; what the other loop needs has been copied or moved out by now.
    connections_.erase(connection.id());
    RoomServer& there = directory_.server(loop);
    connection.moveTo(loop,
                      [&there, moving](Connection& arrived) { there.arrive(arrived, *moving); });
}

void RoomServer::arrive(Connection& connection, Moving& moving) {
    ConnState& st = connections_[connection.id()];
    st.connection = &connection;
    // The bucket and the refusal count travel along, so a move does not refill a client's tokens.
    st.tokens = moving.tokens;
    st.last_frame = moving.last_frame;
    st.refused_in_row = moving.refused_in_row;
    auto id = connection.id();
    if (moving.session) {
        Session& session = *moving.session;
        session.connection = &connection;
        st.session = &session;
        std::string secret = session.secret;
        bool current = directory_.sessionArrived(secret, index_);
        // Stored before the check is acted on, because endReplaced() looks the session up in this
        // map.
        sessions_.emplace(secret, std::move(moving.session));
        if (!current) return endReplaced(secret);  // replaced while on its way
    } else {
        // The old loop's deadline was cancelled, so a connection without a session gets a full new
        // one here.
        startDeadline(st);
    }
    ConnState* here = state(id);
    here->moves = moving.moves;
    here->held = std::move(moving.held);
    // This runs from the move's callback, outside the try block of onText(), so exceptions are
    // caught here.
    try {
        handle(*here, moving.request);
    } catch (const std::exception&) {
        error(*here, moving.request, kBadRequest, "bad_request");
    }
    // Handling the request may have closed the connection or moved it on, hence the new lookup.
    // The count starts again for the next request.
    if (ConnState* after = state(id)) after->moves = 0;
    replayHeld(id);
}

}  // namespace kelvora::room
