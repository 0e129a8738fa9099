// A stand-in room client for match link tests: records every request and delivers the
// results a test scripts, from poll() (the engine pump), like the real one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/RoomClient.h"

// Requests are recorded at once and answered by nothing on their own: a test queues each result
// with later, connectDone or chat, then calls poll to deliver it. Connection state changes
// straight away, while the listeners hear of it only at the next poll.
struct FakeRoomClient : engine::RoomClient {
    struct Call {
        std::string op;      // "connect", "createRoom", "joinRoom", ...
        std::string first;   // user name, room name or room id
        std::string second;  // auth text or owner
        int maxUsers = 0;
        engine::RoomProperties properties;
    };

    std::string appKey, host;
    int port = 0;
    int allowance = 0;
    bool tlsRequired = false;
    std::vector<Call> calls;
    // Sent chat texts are kept apart from calls, so callsOf never finds them.
    std::vector<std::string> chats;
    std::vector<engine::RoomListener*> listeners;
    std::vector<std::function<void(engine::RoomListener&)>> queued;
    State current = State::Idle;
    // The user is set by connect, but joining or subscribing does not set the room; a test that
    // needs a room id must assign it.
    std::string user, room;

    // Results to deliver at the next poll.
    void later(std::function<void(engine::RoomListener&)> fn) { queued.push_back(std::move(fn)); }
    // Codes 0 and 8 set Connected and 9 sets Dropped; other codes leave the state as it was, so
    // after connect it stays Connecting.
    void connectDone(int code) {
        if (code == 0 || code == 8) current = State::Connected;
        if (code == 9) current = State::Dropped;
        later([code](engine::RoomListener& l) { l.onConnectDone(code); });
    }
    void chat(const std::string& sender, const std::string& text) {
        // Captures copies, since the texts passed in may be gone by the time poll runs. The room
        // id is fixed to "ROOM1".
        later([=](engine::RoomListener& l) { l.onChatReceived({"ROOM1", sender, text}); });
    }
    // Calls with this op, in order.
    std::vector<Call> callsOf(const std::string& op) const {
        std::vector<Call> out;
        for (const auto& c : calls)
            if (c.op == op) out.push_back(c);
        return out;
    }
    void record(std::string op, std::string first = "", std::string second = "", int maxUsers = 0,
                engine::RoomProperties p = {}) {
        calls.push_back(
            {std::move(op), std::move(first), std::move(second), maxUsers, std::move(p)});
    }
    // Forgets what was recorded but keeps the state, the listeners and the queued results, so a
    // test can set up a connection and then check only later requests.
    void clearCalls() {
        calls.clear();
        chats.clear();
    }

    void configure(const std::string& k, const std::string& h, int p) override {
        appKey = k;
        host = h;
        port = p;
    }
    void setRecoveryAllowance(int seconds) override { allowance = seconds; }
    void requireTls(bool required) override { tlsRequired = required; }
    void addListener(engine::RoomListener* l) override {
        // Adding a listener twice has no effect; otherwise it would get each result twice.
        for (auto* x : listeners)
            if (x == l) return;
        listeners.push_back(l);
    }
    // Removing a listener that was never added does nothing.
    void removeListener(engine::RoomListener* l) override { std::erase(listeners, l); }
    void connect(const std::string& u, const std::string& auth) override {
        user = u;
        current = State::Connecting;
        record("connect", u, auth);
    }
    // Queues no callback; results queued earlier are still delivered by the next poll.
    void disconnect() override {
        current = State::Idle;
        record("disconnect");
    }
    void recoverConnection() override { record("recover"); }
    void createRoom(const std::string& name, const std::string& owner, int maxUsers,
                    const engine::RoomProperties& p) override {
        record("createRoom", name, owner, maxUsers, p);
    }
    void joinRoom(const std::string& id) override { record("joinRoom", id); }
    void joinRoomWithProperties(const engine::RoomProperties& p) override {
        record("joinRoomWithProperties", "", "", 0, p);
    }
    void subscribeRoom(const std::string& id) override { record("subscribeRoom", id); }
    void leaveRoom() override { record("leaveRoom"); }
    void sendChat(const std::string& text) override { chats.push_back(text); }
    // Peer updates leave no trace here, so a test cannot check them through this client.
    void sendUpdatePeers(const std::vector<std::uint8_t>&) override {}
    void sendPause() override { record("pause"); }
    void sendResume() override { record("resume"); }
    State state() const override { return current; }
    const std::string& userName() const override { return user; }
    const std::string& roomId() const override { return room; }
    void poll() override {
        // Takes the queue away before running it, so a result queued by a callback waits for the
        // next poll instead of changing the vector being walked.
        auto now = std::move(queued);
        // A moved-from vector has no promised content, so it is emptied explicitly.
        queued.clear();
        for (auto& fn : now) {
            // Copied for each result, so callbacks may add or remove listeners. One removed during
            // a result can still receive that result, and so must stay alive until it is through;
            // one added then hears from the next result on.
            auto snapshot = listeners;
            for (auto* l : snapshot) fn(*l);
        }
    }
};
