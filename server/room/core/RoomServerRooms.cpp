// The room operations of RoomServer: create, join, subscribe, leave, chat, pause, binary.
#include <algorithm>

#include "core/EventLoop.h"
#include "core/RandomIds.h"
#include "core/RoomServer.h"
#include "core/TextScreen.h"

namespace kelvora::room {
using namespace protocol;

namespace {

// Sizes count bytes, not characters. Together they cap the properties of one room at 16 * (32 +
// 256) = 4608 bytes of keys and values.
constexpr std::size_t kMaxProperties = 16;
constexpr std::size_t kMaxKey = 32;
constexpr std::size_t kMaxValue = 256;
constexpr int kMaxUsers = 8;

// All or nothing: one bad entry refuses the whole set, so callers see either every property or
// none. A missing "properties" field is refused too, while an empty object gives an empty set.
std::optional<Properties> readProperties(const nlohmann::json& req) {
    auto it = req.find("properties");
    if (it == req.end() || !it->is_object() || it->size() > kMaxProperties) return std::nullopt;
    Properties out;
    for (auto& [key, value] : it->items()) {
        if (key.empty() || key.size() > kMaxKey) return std::nullopt;
        std::string text;
        // Values are kept as text, so the number 5 and the string "5" make the same property.
        // Fractions, booleans, null and nested values are refused.
        if (value.is_string())
            text = value.get<std::string>();
        else if (value.is_number_integer())
            text = std::to_string(value.get<long long>());
        else
            return std::nullopt;
        if (text.size() > kMaxValue) return std::nullopt;
        out[key] = std::move(text);
    }
    return out;
}

// Null stands for a missing field, a value that is not a string, and one longer than max bytes
// (exactly max still passes). The pointer leads into req, so it is good only as long as req lives
// and is unchanged.
const std::string* stringField(const nlohmann::json& req, const char* key, std::size_t max) {
    auto it = req.find(key);
    if (it == req.end() || !it->is_string()) return nullptr;
    auto* s = it->get_ptr<const std::string*>();
    return s->size() <= max ? s : nullptr;
}

// UTF-8 to UTF-16 little-endian (user ids are plain ASCII digits, but stay correct for any).
std::string utf16le(const std::string& utf8) {
    std::string out;
    // The low byte goes first: 0x00E9 is written as E9 00.
    auto put = [&](unsigned unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    };
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = utf8[i];
        unsigned cp = c;
        // The lead byte tells how many bytes follow, and the mask strips its length marker. For C3
        // A9, extra is 1 and the mask 0x1F, leaving 3; the next byte adds its low six bits: (3 <<
        // 6) | 0x29 = 0xE9.
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        if (extra) cp = c & (0x3F >> extra);
        // The bound on i + k keeps a sequence cut off at the end of the string from reading past
        // it.
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (utf8[i + k] & 0x3F);
        i += extra + 1;
        if (cp >= 0x10000) {
            // Code points above 0xFFFF take two units. For 0x1F600 the rest is 0xF600: its upper
            // bits 0x3D give 0xD83D, its lower ten bits 0x200 give 0xDE00.
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

}  // namespace

RoomServer::Object RoomServer::roomResult(const char* op, Room& room) const {
    const auto& d = room.room();
    Object out{{"op", op},
               {"code", kSuccess},
               {"room", d.id},
               {"name", d.name},
               {"owner", d.owner},
               {"max_users", d.max_users},
               {"properties", propertiesObject(d.properties)}};
    // Only a join lists the members. The creator merely holds a seat at this point and becomes a
    // member by joining.
    if (std::string_view(op) == "room_joined") out["members"] = room.members();
    return out;
}

RoomServer::Object RoomServer::memberEvent(const char* op, const Room& room,
                                           const std::string& user) const {
    return Object{{"op", op}, {"room", room.room().id}, {"user", user}};
}

// Keeps a seat for a user who was given the room but has not joined yet. The hold counts in the
// index at once, so the room is refreshed both when it starts and when it runs out.
void RoomServer::holdSeat(Room& room, const std::string& user) {
    room.hold(user, Clock::now() + settings_.hold_seat);
    rooms_.refresh(room);
    std::string id = room.room().id;
    // The extra 10 ms let the hold's end pass before the timer looks at it. The timer is not tied
    // to the room and may outlive it, hence the lookup by id instead of a captured pointer.
    loop_.startTimer(settings_.hold_seat + std::chrono::milliseconds(10),
                     [this, id, alive = alive_] {
                         if (!*alive) return;
                         if (Room* r = rooms_.find(id)) {
                             r->dropExpiredHolds();
                             rooms_.refresh(*r);
                         }
                     });
}

// May run more than once for one request: again after the cluster has named this node, and again
// on another loop after a move. Steps that must happen once are therefore guarded by st.moves or
// come after the early returns. The creator does not become a member here; only a seat is held.
void RoomServer::opCreate(ConnState& st, Session& session, const Json& req) {
    auto fail = [&](int code) { reply(st, req, Object{{"op", "room_created"}, {"code", code}}); };
    const std::string* name = stringField(req, "name", 64);
    const std::string* owner = stringField(req, "owner", 64);
    auto max = req.find("max_users");
    auto properties = readProperties(req);
    // The fields are checked before anything is counted, so a malformed create does not use up the
    // user's allowance.
    if (!name || !owner || max == req.end() || !max->is_number_integer() || !properties)
        return fail(kBadRequest);
    int max_users = max->get<int>();
    if (max_users < 1 || max_users > kMaxUsers) return fail(kBadRequest);
    // Public tables of the cluster: the node that makes the next one of these terms.
    if (RoomDirectory::isPublicTable(*properties) && !session.room &&
        askCluster(st, req, [&](ClusterLink::Where done) {
            cluster_->tableNode(RoomDirectory::bucketKey(*properties, max_users), loop_,
                                std::move(done));
        }))
        return;
    if (st.moves == 0) {  // counted once, on the loop the request came to first
        using Limit = ServerDirectory::Limit;
        if (directory_.limitReached(session.user(), Limit::Creates, settings_.creates_per_minute))
            return fail(kTooMany);
        directory_.count(session.user(), Limit::Creates);
    }

    // Public tables: join-or-create, so simultaneous creators of one table meet in one room,
    // on the loop that keeps the tables of its property set.
    if (RoomDirectory::isPublicTable(*properties)) {
        std::size_t home = directory_.homeLoop(RoomDirectory::bucketKey(*properties, max_users));
        if (home != index_ && !session.room && mayMove(st)) return moveConnection(st, home, req);
        // An existing table is answered as "room_created" just like a new one, so the client goes
        // on to join it in the same way.
        if (Room* same = rooms_.findSame(*properties, max_users, session.user())) {
            holdSeat(*same, session.user());
            return reply(st, req, roomResult("room_created", *same));
        }
    } else if (st.moves == 0 && !session.room) {
        // Rooms spread over the loops; the creator's connection goes along.
        if (std::size_t to = directory_.nextRoomLoop(); to != index_)
            return moveConnection(st, to, req);
    }
    Room& room = rooms_.create(*this, RoomDescription{"", *name, *owner, max_users, *properties});
    room.startGame(factory_);
    holdSeat(room, session.user());
    // Nobody may ever join, so the reaper is started right away; joinRoom cancels it when the
    // first member arrives.
    scheduleReap(room);
    if (!cluster_) return reply(st, req, roomResult("room_created", room));
    // The creator shares the code at once: it must be found from every node by then. What the
    // client sends meanwhile waits behind the answer.
    st.asking = true;
    // The answer is built now and carried along, since the room may be gone when the writes are
    // done. The connection is looked up again by id for the same reason. asking has to be cleared
    // before replayHeld, which stops while it is set.
    cluster_->afterWrites(loop_, [this, id = st.connection->id(), req,
                                  created = roomResult("room_created", room), alive = alive_] {
        if (!*alive) return;
        ConnState* st = state(id);
        if (!st) return;
        st->asking = false;
        reply(*st, req, created);
        replayHeld(id);
    });
}

// Looks for the room from near to far: on this loop, on the other loops of this node, then on the
// other nodes. The first two need no question to the cluster.
void RoomServer::opJoin(ConnState& st, Session& session, const Json& req) {
    auto fail = [&](int code) { reply(st, req, Object{{"op", "room_joined"}, {"code", code}}); };
    const std::string* typed = stringField(req, "room", 64);
    if (!typed) return fail(kBadRequest);
    using Limit = ServerDirectory::Limit;
    // Checked before the lookup, so a user over the limit learns nothing about whether a code
    // exists.
    if (directory_.limitReached(session.user(), Limit::FailedJoins,
                                settings_.failed_joins_per_minute))
        return fail(kTooMany);
    auto id = normaliseRoomId(*typed);
    Room* room = id ? rooms_.find(*id) : nullptr;
    if (!room && id && mayMove(st)) {
        auto where = directory_.roomLoop(*id);
        if (where && *where != index_) return moveConnection(st, *where, req);
        if (!where && askCluster(st, req, [&](ClusterLink::Where done) {
                cluster_->roomNode(*id, loop_, std::move(done));
            }))
            return;
    }
    if (!room || room->isClosing()) {
        // Both unusable codes and codes without an open room count as failed joins. A full room
        // does not, as joinRoom answers that one without counting.
        directory_.count(session.user(), Limit::FailedJoins);
        return fail(kNotFound);
    }
    joinRoom(st, session, *room, req);
}

// Narrows down in three steps: the node with a matching table, then the loop, then the room. After
// the cluster has named this node the request runs through here again, and askCluster lets it pass
// because st.placed is set.
void RoomServer::opJoinProperties(ConnState& st, Session& session, const Json& req) {
    auto properties = readProperties(req);
    if (!properties) return reply(st, req, Object{{"op", "room_joined"}, {"code", kBadRequest}});
    if (askCluster(st, req, [&](ClusterLink::Where done) {
            cluster_->matchingNode(*properties, loop_, std::move(done));
        }))
        return;
    if (mayMove(st)) {
        // The oldest open table of any loop; this loop's own index decides among its tables.
        auto where = directory_.matchingLoop(*properties);
        if (where && *where != index_) return moveConnection(st, *where, req);
    }
    Room* room = rooms_.findMatching(*properties, session.user());
    if (!room) return reply(st, req, Object{{"op", "room_joined"}, {"code", kNotFound}});
    joinRoom(st, session, *room, req);
}

// The one way in for both kinds of join. Every refusal comes before the session leaves its old
// room, so a refused player stays where he was; joining the room he is in already just repeats the
// answer.
void RoomServer::joinRoom(ConnState& st, Session& session, Room& room, const Json& req) {
    auto fail = [&](int code) { reply(st, req, Object{{"op", "room_joined"}, {"code", code}}); };
    if (session.room == &room) return reply(st, req, roomResult("room_joined", room));
    if (!room.isJoinable() || room.freeSeatsFor(session.user()) <= 0) return fail(kFull);
    bool accepted = true;
    room.hook([&](RoomGame& g) { accepted = g.acceptsMember(session.account); });
    // The hook ran game code, which may have changed the room, so its state is asked a second
    // time.
    if (!accepted || !room.isJoinable()) return fail(kFull);
    if (session.room) removeFromRoom(session, LeaveReason::Left);
    room.addMember(session);
    if (room.reap_timer) loop_.cancelTimer(std::exchange(room.reap_timer, 0));
    rooms_.refresh(room);
    // The order matters to clients: the joiner gets his answer first, the others then hear of him,
    // and whatever the game sends from its hook comes after both.
    reply(st, req, roomResult("room_joined", room));
    room.broadcast(encode(memberEvent("member_joined", room, session.user())), &session);
    room.hook([&](RoomGame& g) { g.onMemberJoined(session.account); });
}

void RoomServer::opSubscribe(ConnState& st, Session& session, const Json& req) {
    const std::string* typed = stringField(req, "room", 64);
    auto id = typed ? normaliseRoomId(*typed) : std::nullopt;
    // Starts out refused and is turned into success only at the end. A well-formed code of a room
    // the session is not in is refused with that code named in the answer.
    Object result{{"op", "room_subscribed"}, {"code", kRefused}};
    if (!typed) result["code"] = kBadRequest;
    if (id) result["room"] = *id;
    if (!id || !session.room || session.room->room().id != *id)
        return reply(st, req, std::move(result));
    // Set and answered before the game hears of it, so what the game sends from the hook reaches a
    // client that already counts as subscribed.
    session.subscribed = true;
    result["code"] = kSuccess;
    reply(st, req, std::move(result));
    session.room->hook([&](RoomGame& g) { g.onMemberSubscribed(session.user()); });
}

void RoomServer::opLeave(ConnState& st, Session& session, const Json& req) {
    if (!session.room) return reply(st, req, Object{{"op", "room_left"}, {"code", kNotFound}});
    // Copied before the removal, because the answer still has to name the room.
    std::string id = session.room->room().id;
    removeFromRoom(session, LeaveReason::Left);
    reply(st, req, Object{{"op", "room_left"}, {"code", kSuccess}, {"room", id}});
}

void RoomServer::opChat(ConnState& st, Session& session, const Json& req) {
    if (!session.room) return error(st, req, kRefused, "not_member");
    const std::string* text = stringField(req, "text", settings_.max_chat_bytes);
    if (!text) return error(st, req, kBadRequest, "bad_request");
    ScreenedText screened = screenClientText(*text, session.user());
    if (!screened.accepted) return error(st, req, kBadRequest, "forbidden_tag");
    // The message points at the parsed JSON inside screened, or carries null if there is none.
    // That object dies with this call, so a game that needs the JSON later must copy it within
    // onMessage.
    ClientMessage message{session.account, std::move(screened.text), std::move(screened.tag),
                          screened.json ? &*screened.json : nullptr};
    session.room->hook([&](RoomGame& g) { g.onMessage(message); });
}

void RoomServer::opPause(ConnState& st, Session& session, const Json& req, bool paused) {
    if (!session.room) return error(st, req, kRefused, "not_member");
    Room& room = *session.room;
    Object event = memberEvent(paused ? "user_paused" : "user_resumed", room, session.user());
    event["reason"] = "app";
    // Unlike the join event this one leaves nobody out: the sender gets it as well. No paused
    // state is kept here, so a repeated pause is announced again.
    room.broadcast(encode(event));
    room.hook([&](RoomGame& g) {
        if (paused)
            g.onMemberPaused(session.user());
        else
            g.onMemberResumed(session.user());
    });
}

void RoomServer::binaryUpdate(ConnState& st, Session& session, const std::string& bytes) {
    if (!session.room) return error(st, Json::object(), kRefused, "not_member");
    if (bytes.size() != 12) return error(st, Json::object(), kBadRequest, "bad_request");
    // The receivers learn the sender from the user id appended after the 12 bytes. For user "42"
    // that is two UTF-16 units, so 16 bytes go out.
    session.room->broadcast(std::make_shared<const std::string>(bytes + utf16le(session.user())),
                            &session, true);
}

void RoomServer::roomChanged(Room& room) {
    rooms_.refresh(room);
}

// Does nothing for a session without a room. With no reason given the members are still told, but
// the game is not. An emptied room is not destroyed here; it gets the grace time of the reaper.
void RoomServer::removeFromRoom(Session& session, std::optional<LeaveReason> why) {
    Room* room = session.room;
    if (!room) return;
    std::string user = session.user();
    // The member goes before the broadcast, so the event reaches only those who stay.
    room->eraseMember(session);
    rooms_.refresh(*room);
    room->broadcast(encode(memberEvent("member_left", *room, user)));
    if (why) room->hook([&](RoomGame& g) { g.onMemberLeft(user, *why); });
    // Checked after the hook, since the game may have closed the room in it; closeRoom has then
    // already arranged its end.
    if (room->isEmpty() && !room->isClosing()) scheduleReap(*room);
}

void RoomServer::closeRoom(Room& room) {
    if (room.isClosing()) return;
    // Marked before anything else, so a second call made while the room is being closed returns at
    // once.
    room.markClosing();
    room.cancelGameTimers();
    SharedText closed = encode(Object{{"op", "room_closed"}, {"room", room.room().id}});
    // A copy, because eraseMember changes the room's own list during the loop.
    auto members = room.memberSessions();
    for (Session* s : members) {
        room.eraseMember(*s);
        deliver(*s, closed, false);
    }
    rooms_.refresh(room);
    std::string id = room.room().id;
    // The room lives on until a later turn of the loop, as the caller still holds a reference to
    // it. If it has been destroyed by then, destroyRoom finds no such id and does nothing.
    loop_.post([this, id, alive = alive_] {
        if (*alive) destroyRoom(id);
    });
}

void RoomServer::scheduleReap(Room& room) {
    // A nonzero reap_timer means a check is already pending; one per room is enough.
    if (room.reap_timer) return;
    std::string id = room.room().id;
    room.reap_timer = loop_.startTimer(settings_.empty_room_grace, [this, id, alive = alive_] {
        if (!*alive) return;
        Room* r = rooms_.find(id);
        if (!r) return;
        // This timer has fired, so its number must be cleared first: otherwise scheduleReap below
        // would take it for pending and return without starting a new one.
        r->reap_timer = 0;
        r->dropExpiredHolds();
        if (r->isEmpty())
            destroyRoom(id);
        else if (r->memberSessions().empty())
            scheduleReap(*r);  // only held seats left: look again later
    });
}

void RoomServer::runStartHooks(const std::vector<ServerStartHook>& hooks) {
    for (const auto& hook : hooks) {
        // A hook that throws is logged and the ones after it still run.
        try {
            hook(services_);
        } catch (const std::exception& e) {
            services_.log(std::string("start hook: ") + e.what());
        }
    }
}

void RoomServer::serverStopping() {
    for (Room* room : rooms_.all()) room->hook([](RoomGame& g) { g.onServerStopping(); });
}

// Ends the room without telling its members; closeRoom is the way that does. The id must not be a
// reference into the room itself, which is gone after the erase.
void RoomServer::destroyRoom(const std::string& id) {
    Room* room = rooms_.find(id);
    if (!room) return;
    if (room->reap_timer) loop_.cancelTimer(std::exchange(room->reap_timer, 0));
    for (Session* s : std::vector<Session*>(room->memberSessions())) room->eraseMember(*s);
    room->markClosing();
    rooms_.erase(id);
}

// The lookup that places a request of a client relayed to another node: a join by code or by
// properties, or the create of a public table, may belong to a third node (or to this one).
// Empty: the node serving the client handles the request itself.
RoomServer::Lookup RoomServer::placingLookup(const Json& req) {
    auto op = req.find("op");
    if (op == req.end() || !op->is_string()) return {};
    if (*op == "join") {
        const std::string* typed = stringField(req, "room", 64);
        auto id = typed ? normaliseRoomId(*typed) : std::nullopt;
        // An unreadable code is not looked up: the request goes on to the node serving the client,
        // which gives the error answer.
        if (!id) return {};
        return [this, id = *id](ClusterLink::Where done) {
            cluster_->roomNode(id, loop_, std::move(done));
        };
    }
    if (*op != "join_properties" && *op != "create") return {};
    auto properties = readProperties(req);
    if (!properties) return {};
    if (*op == "join_properties")
        return [this, wanted = *properties](ClusterLink::Where done) {
            cluster_->matchingNode(wanted, loop_, std::move(done));
        };
    auto max = req.find("max_users");
    if (!RoomDirectory::isPublicTable(*properties) || max == req.end() || !max->is_number_integer())
        return {};
    // The bucket key has to be built just as in opCreate, from the properties and the seat count,
    // so that relayed and direct creators of one table are sent to the same node.
    return [this, bucket = RoomDirectory::bucketKey(*properties, max->get<int>())](
               ClusterLink::Where done) { cluster_->tableNode(bucket, loop_, std::move(done)); };
}

}  // namespace kelvora::room
