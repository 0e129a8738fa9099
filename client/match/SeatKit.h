// What the seats of both boards do alike: the large dice while it rolls and when it stops,
// the small dice of the usable values, the missed-turn marks, the turn clock's tick, the time
// taken off the clock after the app was away, and a player's picture.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine
class MatchMessage;
class PictureDownload;

namespace match {

// A random rolling face ("Dices/d-1" to "Dices/d-4") at the given scale.
void showRollingFace(engine::GameObject* dice, float scale);
// The face of a value at scale 1, upright; the scale tween of the roll ends.
void showFinalFace(engine::Engine& engine, engine::GameObject* dice, int value);
// One small dice per usable value, in order; entries that are not numbers are skipped.
void showUsableValues(const std::vector<engine::GameObject*>& dice, const nlohmann::json& values);
// Marks below `miss` grey, the others green.
void colourMissMarks(const std::vector<engine::GameObject*>& marks, int miss);

// One tick of a turn clock: takes the time away off `totalTime`, shows it (red with
// `lastSeconds` true from 10 to 1) and counts down. False once the clock has run out.
bool clockTick(int& totalTime, int& lossSecond, engine::GameObject* timerBg,
               engine::GameObject* timerText, bool& lastSeconds);

// Hides a seat's turn clock.
void hideClock(engine::GameObject* timerBg, engine::GameObject* timerText);
// Whether a room message ends the match (the result, the draw, or the server stopping it):
// no turn runs after it.
bool endsMatch(const MatchMessage& m);

// The time the app was away during a turn, for the clock: whole seconds of `now` (a clock
// that never goes back), less the ticks that still ran meanwhile, never more than is left.
class AwayTime {
  public:
    void lost(double now, int ticks, int turn);
    // The seconds to take off; nothing when the focus was not lost in this turn.
    std::optional<int> back(double now, int ticks, int turn, int left);
    // When the focus was lost; -1 when it is back.
    double since() const { return since_; }

  private:
    double since_ = -1;
    int ticks_ = 0;
    int turn_ = -1;
};

// Shows a player picture value on `image`: the default, an avatar or a download; with
// `keepOnFailure` a failed download leaves the picture as it was, else shows the default.
void showPicture(engine::Engine& engine, engine::GameObject* image, const std::string& value,
                 bool keepOnFailure, std::unique_ptr<PictureDownload>& downloads);

}  // namespace match
