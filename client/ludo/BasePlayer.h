// One seat at the Ludo table: name, picture, four gotis, dice area, turn clock, missed-turn
// marks, stake and prize labels, chat and emoji bubbles. The local seat (`PlayerScript`)
// and the opponents' (`OpponentPlayer`) fill in the virtual operations.
//
// Scene data binds the single objects by field name (searched below the seat first); the
// lists default to the seat's children "Goti1"-"Goti4", "DiceSample1"-"DiceSample3" and
// "TurnMiss1"-"TurnMiss3" (a "fields" entry with an array of names overrides them);
// the field "PlayerIndex" is the seat's board tag ("Player1" to "Player4").
#pragma once

#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "ludo/LudoColor.h"
#include "match/SeatKit.h"
#include "platform/Behaviour.h"
#include "platform/Math.h"

class GotiScript;
class Listener;
class MatchMessage;
class PictureDownload;

// The shared part of every seat; it shows what the room server says about its player.
class BasePlayer : public engine::Behaviour {
  public:
    static constexpr int kTurnSeconds = 30;
    static constexpr double kStepSeconds = 0.2;  // one cell of a goti walk
    static constexpr float kRollingScale = 1.5f;

    engine::GameObject* userName = nullptr;
    engine::GameObject* Image = nullptr;
    float time = 0;
    engine::GameObject* PlayerDice = nullptr;
    int playerTurn = 0;
    bool isTimeOn = false;
    int dicNumber = 0;
    std::vector<GotiScript*> goti;
    bool empty = true;
    LudoColor color = Red;
    std::string PlayerIndex;
    std::vector<engine::GameObject*> boxes;
    std::vector<engine::GameObject*> diceSample;
    engine::GameObject* TimerBg = nullptr;
    engine::GameObject* TimerText = nullptr;
    engine::GameObject* showArrow = nullptr;
    int total_match = 0;
    int won_match = 0;
    int playerCoin = 0, twoPlayerWon = 0, fourPlayerWon = 0;
    std::string PlayerImageUrl;
    std::string DisPlayname;
    std::string Player_ID;
    int TotalTime = kTurnSeconds;
    engine::GameObject* ChatBox = nullptr;
    engine::GameObject* ChatMsg = nullptr;
    engine::GameObject* Emoji = nullptr;
    double PosTime = -1;  // monotonic seconds when the app last lost focus; -1: never
    int lossSecond = 0;
    int turnMissNo = 0;
    Listener* listener = nullptr;
    float amt = 1.8f;
    engine::GameObject* investAmount = nullptr;
    engine::GameObject* earnAmount = nullptr;
    std::vector<engine::GameObject*> TurnMissCounter;

    BasePlayer();
    ~BasePlayer() override;  // out of line: the picture download is only declared here

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focused) override;

    // Virtual operations, filled in by the seat kinds.
    virtual void onNumberSelection(int index) { (void)index; }
    virtual void readyGoti(int position) { (void)position; }
    virtual void activeDice() {}
    virtual void diceRollDone(int value, const nlohmann::json& TurnValue) {
        (void)value;
        (void)TurnValue;
    }
    virtual void TurnPlayer() {}
    virtual void StartClockSound() {}
    // Every "TURN", whoever's it is, before the seat's own turn handling.
    virtual void turnStarted() {}
    // The result, the draw or the stop has come: the seat takes no more turns.
    virtual void matchEnded() {}

    // Event hub handlers.
    void onRecivedMassage(const std::string& sender, const std::string& msg);
    void syncronized(const std::string& player, const std::array<int, 3>& data);

    void MissTurn(const std::string& ServerPlayerId, int miss);
    void updatemissCounter(int miss);
    void updateData();
    void showGoti();
    void resetDices();
    void moveGoti(int current, int next, int goti_number);
    void resetGoti(int next, int goti_number);
    void ShowChatBox(const std::string& msg);
    void Hide();
    void ShowEmoji(const std::string& Emoji_number);
    void hideEmoji();
    void StartTimer();
    void setColor(LudoColor co) { color = co; }
    LudoColor getColor() const { return color; }

    // The goti numbered `index` (1 to 4), or nullptr.
    GotiScript* gotiByIndex(int index) const;
    bool timerRunning() const { return timerId_ != 0; }

  protected:
    // The local player's id ("PLAYER_ID").
    static std::string localPlayer();
    // The large dice: a random rolling face / the final face of a value.
    void showRollingFace();
    void showFinalFace(int value);
    // One small dice per usable value, in order; entries that are not numbers are skipped.
    void showUsableValues(const nlohmann::json& TurnValue);
    // Shows a player picture value on `Image`; `keepOnFailure`: a failed download leaves
    // the picture as it was instead of showing the default.
    void showPicture(const std::string& value, bool keepOnFailure);
    // Finds the match link's receiver on "Canvas".
    void findListener();

  private:
    void handle(const MatchMessage& m);
    void onTurn(const std::string& player);
    // Ends the running turn clock and hides it.
    void stopClock();
    void onFeeSubmit();
    void flyCoin();
    engine::Routine walk(GotiScript* g, int current);
    void subscribe();

    SubscriptionSet subscriptions_;
    int timerId_ = 0;
    int ticks_ = 0;       // clock ticks of this turn so far
    int turnSerial_ = 0;  // counts "TURN" messages
    match::AwayTime away_;
    std::unique_ptr<PictureDownload> downloads_;
};
