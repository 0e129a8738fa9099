// One seat at the Snakes & Ladders table: name, picture, its goti, dice area, turn clock,
// missed-turn marks, fee and prize labels, chat and emoji bubbles. The local seat
// (`PlayerScri`) and the opponent's (`OpponentPlay`) fill in the virtual operations.
//
// Scene data binds the single objects by field name (searched below the seat first); the
// lists default to the seat's children "Goti1", "DiceSample1"-"DiceSample3" and
// "TurnMiss1"-"TurnMiss3" (a "fields" entry with an array of names overrides them); the
// field "PlayerIndex" is the tag of the seat's coloured objects ("Player1" to "Player4").
#pragma once

#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/GameEvent.h"
#include "ludo/LudoColor.h"
#include "match/SeatKit.h"
#include "platform/Behaviour.h"
#include "platform/Math.h"

class GotiScri;
class Listen;
class MatchMessage;
class PictureDownload;

class BasePlay : public engine::Behaviour {
  public:
    static constexpr int kTurnSeconds = 30;
    static constexpr double kStepSeconds = 0.2;  // one cell of a walk
    static constexpr double kJumpSeconds = 1.0;  // a ladder climb or a snake slide
    static constexpr float kRollingScale = 1.5f;
    static constexpr double kRollSeconds = 0.5;

    engine::GameObject* joiningAmount = nullptr;
    engine::GameObject* winningAmount = nullptr;
    std::string id;
    engine::GameObject* userName = nullptr;
    engine::GameObject* Image = nullptr;
    float time = 0;
    engine::GameObject* PlayerDice = nullptr;
    int playerTurn = 0;
    bool isTimeOn = false;
    int dicNumber = 0;
    std::vector<GotiScri*> goti;
    bool empty = true;
    LudoColor color = Green;
    std::string PlayerIndex;
    std::vector<engine::GameObject*> boxes;
    std::vector<engine::GameObject*> diceSample;
    engine::GameObject* TimerBg = nullptr;
    engine::GameObject* boosterbtn = nullptr;
    engine::GameObject* TimerText = nullptr;
    engine::GameObject* showArrow = nullptr;
    engine::GameObject* Highlight = nullptr;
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
    Listen* listen = nullptr;
    std::vector<engine::GameObject*> TurnMissCounter;

    BasePlay();
    ~BasePlay() override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focused) override;

    // Virtual operations, filled in by the two seats.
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
    // The result or the draw has come: the seat takes no more turns.
    virtual void matchEnded() {}

    void onRecivedMassage(const std::string& sender, const std::string& msg);

    void updateData();
    void showGoti();
    void hideGoti() {}
    void resetGoti() {}
    void syncronized() {}
    void MissTurn(const std::string& ServerPlayerId, int miss);
    void resetDices();
    // A goti move of the room server: a walk cell by cell, or with `jump` a straight glide
    // (a ladder or a snake); -1 sends the goti back to where the scene laid it out.
    void moveGoti(int current, int next, int goti_number, bool jump);
    void StartTimer();
    void ShowChatBox(const std::string& msg);
    void Hide();
    void ShowEmoji(const std::string& Emoji_number);
    void hideEmoji();

    GotiScri* gotiByIndex(int index) const;
    // Whether a goti of this seat still walks or glides to a position the server gave.
    bool moving() const;

  protected:
    static std::string localPlayer();
    void showRollingFace();
    void showFinalFace(int value);
    void showUsableValues(const nlohmann::json& TurnValue);
    // A player picture on `Image`; `keepOnFailure`: a failed download leaves it as it was.
    void showPicture(const std::string& value, bool keepOnFailure);
    void findListener();
    // Starts or stops the blinking of `Highlight` (every 0.2 s, starting at once).
    void blink(bool on);

  private:
    struct Leg {
        int from = 0;  // where the server says the move starts
        int target = 0;
        bool jump = false;
    };
    struct Mover {
        std::deque<Leg> legs;
        bool running = false;
        int generation = 0;
    };

    void handle(const MatchMessage& m);
    void onTurn(const std::string& player);
    // Ends the running turn clock and hides it.
    void stopClock();
    // The end of the match: the clock, the turn highlight and the arrow stop.
    void stopPlay();
    void onFeeSubmit();
    void flyCoin();
    void updatemissCounter(int miss);
    void colourBoxes();
    void placeAt(GotiScri& g, int position);
    engine::Vec2 spotOf(const GotiScri& g, int position) const;
    engine::Routine move(GotiScri* g, Mover* mover, int generation);
    void subscribe();

    SubscriptionSet subscriptions_;
    std::vector<std::unique_ptr<Mover>> movers_;  // one per goti, by list position
    int timerId_ = 0;
    int blinkId_ = 0;
    int ticks_ = 0;
    int turnSerial_ = 0;
    match::AwayTime away_;
    std::unique_ptr<PictureDownload> downloads_;
};
