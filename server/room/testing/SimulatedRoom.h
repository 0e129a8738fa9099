// SimulatedRoom: one room of kelvora-room in process and in virtual time, for referee tests
// and benchmarks. It implements RoomContext with a timer queue that jumps straight to the
// next due timer, screens member texts the way the server does, answers internal API calls
// from an in-memory ledger, and drives ScriptedPlayer seats until the room closes.
// Header-only: test support, never linked into the server.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "plugin/RoomGame.h"
#include "testing/ScriptedPlayer.h"

namespace kelvora::room::sim {

// One internal API call as the ledger saw it.
struct Booking {
    std::string tag;
    std::map<std::string, std::string> fields;
    std::string status;
};

// Balances and bookings with the idempotency rules of the internal API.
class Ledger {
  public:
    std::map<std::string, long long> balance;
    std::vector<Booking> calls;  // every call, repeats included
    bool reachable = true;

    ApiReply handle(const std::string& tag, const ApiFields& fieldList) {
        Booking b{tag, {}, ""};
        for (const auto& [k, v] : fieldList) b.fields[k] = v;
        ApiReply reply;
        reply.transport_ok = reachable;
        if (!reachable) {
            b.status = "(unreachable)";
            calls.push_back(b);
            return reply;
        }
        reply.status = "OK";
        auto key = std::make_tuple(tag, b.fields["match_id"], b.fields["user_id"]);
        long long amount = b.fields.count("amount") ? std::stoll(b.fields["amount"]) : 0;
        if (tag == "TAKE_FEE" || tag == "PAY_PRIZE" || tag == "REFUND" || tag == "MATCH_RECORD") {
            if (done_.count(key)) {
                // repeat: same answer, nothing booked
            } else if (tag == "TAKE_FEE" && balance[b.fields["user_id"]] < amount) {
                reply.status = "LOW_BALANCE";
            } else if (tag == "REFUND" &&
                       !done_.count({"TAKE_FEE", b.fields["match_id"], b.fields["user_id"]})) {
                reply.status = "NO_FEE";
            } else {
                done_.insert(key);
                if (tag == "TAKE_FEE") balance[b.fields["user_id"]] -= amount;
                if (tag == "PAY_PRIZE" || tag == "REFUND") balance[b.fields["user_id"]] += amount;
            }
        }
        b.status = reply.status;
        calls.push_back(b);
        reply.data = nlohmann::json::object();
        return reply;
    }

    // Calls of one tag that booked something (status OK, first time).
    std::vector<Booking> booked(const std::string& tag) const {
        std::vector<Booking> out;
        std::set<std::tuple<std::string, std::string>> seen;
        for (const auto& c : calls)
            if (c.tag == tag && c.status == "OK" &&
                seen.insert({c.fields.at("match_id"),
                             c.fields.count("user_id") ? c.fields.at("user_id") : ""})
                    .second)
                out.push_back(c);
        return out;
    }

  private:
    std::set<std::tuple<std::string, std::string, std::string>> done_;
};

// A room with a game, members and virtual time.
class SimulatedRoom : public RoomContext {
  public:
    struct Member {
        Account account;
        std::unique_ptr<ScriptedPlayer> player;  // null: the test speaks for this member
        std::vector<std::string> inbox;          // texts received from the server, in order
        bool connected = true;
    };

    SimulatedRoom(std::string game, Properties properties, nlohmann::json settings,
                  int maxUsers = 4)
        : game_(std::move(game)), settings_(std::move(settings)) {
        room_.id = "SIMROOM1";
        room_.name = "sim";
        room_.owner = "ludo";
        room_.max_users = maxUsers;
        room_.properties = std::move(properties);
    }

    ~SimulatedRoom() override { game_obj_.reset(); }  // the game cancels its timers first

    Ledger ledger;
    double now = 0;                        // virtual seconds
    std::vector<std::string> transcript;   // every server text sent to the room
    std::vector<double> transcript_times;  // virtual time of each transcript entry
    std::vector<std::string> log_lines;

    void attach(std::unique_ptr<RoomGame> game) { game_obj_ = std::move(game); }
    RoomGame& game() { return *game_obj_; }
    bool closed() const { return closed_; }
    bool joinable() const { return joinable_; }

    // Joins a member (as the server would after the game accepted it). False when refused.
    bool join(const Account& account, bool scripted, ScriptedGame kind = ScriptedGame::Ludo) {
        if (!game_obj_->acceptsMember(account)) return false;
        Member m;
        m.account = account;
        if (scripted) m.player = std::make_unique<ScriptedPlayer>(account.user_id, kind);
        order_.push_back(account.user_id);
        members_[account.user_id] = std::move(m);
        game_obj_->onMemberJoined(members_[account.user_id].account);
        game_obj_->onMemberSubscribed(account.user_id);
        if (scripted) say(account.user_id, members_[account.user_id].player->gameRequest());
        return true;
    }

    // Seats members taken over with a snapshot of another room (RoomGame::restore) and
    // brings each one back as the server does on recovery. False when the game refused it.
    bool restoreFrom(const nlohmann::json& snapshot, const std::vector<Account>& accounts,
                     ScriptedGame kind = ScriptedGame::Ludo) {
        for (const auto& a : accounts) {
            Member m;
            m.account = a;
            m.player = std::make_unique<ScriptedPlayer>(a.user_id, kind);
            order_.push_back(a.user_id);
            members_[a.user_id] = std::move(m);
        }
        if (!game_obj_->restore(snapshot)) return false;
        for (const auto& a : accounts) game_obj_->onMemberRecovered(a.user_id);
        return true;
    }
    void leave(const std::string& user, LeaveReason why = LeaveReason::Left) {
        if (!members_.count(user)) return;
        members_.erase(user);
        order_.erase(std::find(order_.begin(), order_.end(), user));
        game_obj_->onMemberLeft(user, why);
    }

    Member& member(const std::string& user) { return members_.at(user); }

    // A member's text, screened as the server screens it: identity fields overwritten unless
    // `raw` (to show that the referee does not rely on the screening alone).
    void say(const std::string& user, const std::string& text, bool raw = false) {
        auto it = members_.find(user);
        if (it == members_.end() || closed_) return;
        nlohmann::ordered_json json = nlohmann::ordered_json::parse(text, nullptr, false);
        std::string tag;
        if (json.is_object() && json.contains("TAG") && json["TAG"].is_string()) {
            tag = json["TAG"].get<std::string>();
            if (!raw) {
                for (const char* key : {"PLAYER_ID", "PLAYER", "PLAYER_NAME"})
                    if (json.contains(key)) json[key] = user;
            }
        }
        std::string screened = tag.empty() ? text : json.dump();
        ClientMessage msg{it->second.account, screened, tag, tag.empty() ? nullptr : &json};
        game_obj_->onMessage(msg);
    }

    // Delivers texts to scripted members and runs timers until the room closes, nothing is
    // left to do, or `maxSeconds` of virtual time have passed. Returns false on that limit.
    bool run(double maxSeconds = 1e7, std::size_t maxSteps = 50'000'000) {
        for (std::size_t step = 0; step < maxSteps && !closed_; ++step) {
            if (deliverOne()) continue;
            if (timers_.empty()) return true;
            auto it = timers_.begin();
            if (it->first.first > maxSeconds) return false;
            now = std::max(now, it->first.first);
            auto fn = std::move(it->second);
            timers_.erase(it);
            fn();
        }
        return closed_;
    }

    // ---- RoomContext ----
    const RoomDescription& room() const override { return room_; }
    const std::string& gameName() const override { return game_; }
    const nlohmann::json& settings() const override { return settings_; }
    std::vector<std::string> members() const override { return order_; }
    const Account* account(std::string_view user) const override {
        auto it = members_.find(std::string(user));
        return it == members_.end() ? nullptr : &it->second.account;
    }
    bool isConnected(std::string_view user) const override {
        auto it = members_.find(std::string(user));
        return it != members_.end() && it->second.connected;
    }
    void sendToRoom(std::string text) override {
        transcript.push_back(text);
        transcript_times.push_back(now);
        for (auto& [id, m] : members_) queue_.push_back({id, text});
    }
    void sendToMember(std::string_view user, std::string text) override {
        if (members_.count(std::string(user))) queue_.push_back({std::string(user), text});
    }
    void relayChat(std::string_view from, std::string text) override {
        relayed.push_back({std::string(from), text});
        for (auto& [id, m] : members_) m.inbox.push_back(text);
    }
    TimerId setTimer(std::chrono::milliseconds after, std::function<void()> fn) override {
        TimerId id = ++next_timer_;
        timers_.emplace(std::make_pair(now + after.count() / 1000.0, id), std::move(fn));
        return id;
    }
    void cancelTimer(TimerId id) override {
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->first.second == id) {
                timers_.erase(it);
                return;
            }
    }
    void callApi(std::string tag, ApiFields fields,
                 std::function<void(const ApiReply&)> done) override {
        ApiReply reply = ledger.handle(tag, fields);
        setTimer(std::chrono::milliseconds(0), [done, reply] { done(reply); });
    }
    void setJoinable(bool joinable) override { joinable_ = joinable; }
    void removeMember(std::string_view user) override { leave(std::string(user)); }
    void closeRoom() override {
        closed_ = true;
        timers_.clear();
    }
    // Unique in the process, as the server's are.
    std::string newMatchId() override {
        static std::atomic<long> counter{0};
        return game_ + "-sim" + std::to_string(++counter);
    }
    void log(std::string_view line) override { log_lines.emplace_back(line); }
    // The room stands for a whole server: what it shares is its own.
    ServerShared& shared() override { return shared_; }

    std::vector<std::pair<std::string, std::string>> relayed;
    // Called after each server text reaches a member (tests inject their own texts here).
    std::function<void(const std::string& user, const std::string& text)> after_delivery;

  private:
    bool deliverOne() {
        if (queue_.empty()) return false;
        auto [user, text] = queue_.front();
        queue_.pop_front();
        auto it = members_.find(user);
        if (it == members_.end()) return true;
        it->second.inbox.push_back(text);
        if (it->second.player && it->second.connected)
            for (const auto& reply : it->second.player->onServerText(text)) say(user, reply);
        if (after_delivery) after_delivery(user, text);
        return true;
    }

    std::string game_;
    nlohmann::json settings_;
    RoomDescription room_;
    ServerShared shared_;
    std::unique_ptr<RoomGame> game_obj_;
    std::map<std::string, Member> members_;
    std::vector<std::string> order_;
    std::deque<std::pair<std::string, std::string>> queue_;
    std::map<std::pair<double, TimerId>, std::function<void()>> timers_;
    TimerId next_timer_ = 0;
    bool closed_ = false;
    bool joinable_ = true;
};

}  // namespace kelvora::room::sim
