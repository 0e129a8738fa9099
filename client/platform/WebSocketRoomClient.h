// The room client over the room server's WebSocket protocol (docs/room-protocol.md).
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/RoomClient.h"
#include "platform/WebSocketConnection.h"

namespace engine {

// A room session on its own network loop, polled by the caller; see RoomClient.
class WebSocketRoomClient : public RoomClient {
  public:
    // Largest chat text and request frame the server takes; larger ones fail here instead of
    // getting the connection closed.
    static constexpr std::size_t kMaxChatBytes = 4096;
    static constexpr std::size_t kMaxFrameBytes = 8192;

    explicit WebSocketRoomClient(WebSocketLimits limits = {});

    // How long an opened socket may wait for the answer to connect or recover before the
    // attempt counts as failed (a server that accepts but never answers).
    void setAnswerTimeout(std::chrono::milliseconds timeout) { answerTimeout_ = timeout; }
    ~WebSocketRoomClient() override;

    void configure(const std::string& appKey, const std::string& host, int port) override;
    void setRecoveryAllowance(int seconds) override { allowanceSeconds_ = seconds; }
    void requireTls(bool required) override { tlsRequired_ = required; }
    // A PEM file of certificates to trust besides the system's (the setting
    // "room_trusted_certificates" by default; "" none).
    void setTrustedCertificates(std::string file) { trustedCertificates_ = std::move(file); }
    // Whether a connection to `host` goes over TLS.
    static bool usesTls(const std::string& host, bool required);
    void addListener(RoomListener* listener) override;
    void removeListener(RoomListener* listener) override;

    void connect(const std::string& userName, const std::string& authText) override;
    void disconnect() override;
    void recoverConnection() override;

    void createRoom(const std::string& name, const std::string& owner, int maxUsers,
                    const RoomProperties& properties) override;
    void joinRoom(const std::string& roomId) override;
    void joinRoomWithProperties(const RoomProperties& properties) override;
    void subscribeRoom(const std::string& roomId) override;
    void leaveRoom() override;
    void sendChat(const std::string& text) override;
    void sendUpdatePeers(const std::vector<std::uint8_t>& bytes) override;
    void sendPause() override;
    void sendResume() override;

    State state() const override { return state_; }
    const std::string& userName() const override { return user_; }
    const std::string& roomId() const override { return room_; }

    void poll() override;
    // Polls for up to `ms`, for tools and tests that have no frame loop.
    void pollFor(int ms);

    // Drops the socket as a lost network would (tests of the recovery path).
    void simulateNetworkLoss();

  private:
    enum class Op { Connect, Recover, Disconnect, Create, Join, Subscribe, Leave, Other };
    using Event = std::function<void(RoomListener&)>;

    void openSocket();
    void retireSocket();
    void onOpened();
    void onText(const std::string& text);
    void onClosed();
    void handle(const nlohmann::json& message);
    void handleConnectResult(int code, const nlohmann::json& message);
    void handleError(int code, int seq, const std::string& reason);
    void handleFarewell(const std::string& op, int code);
    // Sends a request with a fresh "seq"; false (and a failure event) when it cannot go out.
    bool send(nlohmann::ordered_json request, Op op);
    void failLocally(Op op, int code, const std::string& reason);
    bool requireConnected(Op op);
    void post(Event event);
    void deliver();
    bool recoveryExpired() const;
    void checkAnswerTimeout();

    WebSocketLimits limits_;
    std::unique_ptr<WebSocketLoop> loop_;
    std::unique_ptr<WebSocketConnection> socket_;
    std::vector<std::unique_ptr<WebSocketConnection>> retired_;

    std::string appKey_, host_;
    int port_ = 0;
    bool tlsRequired_ = false;
    std::string trustedCertificates_;
    int allowanceSeconds_ = 0;
    int serverAllowance_ = 0;
    std::string user_, auth_, session_, room_;
    State state_ = State::Idle;
    bool farewell_ = false;  // ending a dropped session on the server's side
    std::string farewellSession_;
    std::chrono::steady_clock::time_point droppedAt_{};
    std::chrono::steady_clock::time_point attemptStarted_{};
    std::chrono::milliseconds answerTimeout_{15'000};

    int nextSeq_ = 1;
    std::map<int, Op> pending_;
    std::vector<Event> events_;
    std::vector<RoomListener*> listeners_;
    bool delivering_ = false;
};

}  // namespace engine
