/*
 * Helpers that draw a seat's dice, clock, missed-turn marks and picture on objects the caller
 * owns. Most state stays with the caller: clockTick changes the caller's counters, and showPicture
 * fills the caller's download holder when it first needs one. AwayTime measures how long the focus
 * was gone, and its result is meant as the `lossSecond` of the next clockTick. Image components
 * are added on demand, so a bare object will do.
 */
#include "match/SeatKit.h"

#include <algorithm>
#include <cmath>

#include "lobby/PictureDownload.h"
#include "lobby/PlayerPicture.h"
#include "match/DiceSample.h"
#include "matchlink/MatchMessage.h"
#include "matchlink/MatchTags.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

namespace match {
namespace {

const engine::Color kTimerRed{255, 0, 0, 255};
const engine::Color kTimerBlack{0, 0, 0, 255};
const engine::Color kMissedMark{128, 128, 128, 255};
const engine::Color kOpenMark{0, 255, 0, 255};

}  // namespace

void showRollingFace(engine::GameObject* dice, float scale) {
    if (!dice) return;
    if (!dice->image()) dice->addImage();
    // The seed lives on between calls and starts from a constant, so each thread's faces follow
    // the same sequence on every run. The low bits of such a generator repeat quickly, hence the
    // shift by 16. The first call gives 54236 after the shift, 54236 % 4 = 0, and so the face
    // "d-1".
    static thread_local unsigned seed = 12345;
    seed = seed * 1103515245u + 12345u;
    dice->image()->sprite = "Dices/d-" + std::to_string(1 + (seed >> 16) % 4);
    dice->transform.scale = {scale, scale};
}

void showFinalFace(engine::Engine& engine, engine::GameObject* dice, int value) {
    if (!dice) return;
    // The roll's tween has to end before the scale is set, or it would go on writing its own scale
    // over the final 1.
    engine.tweens().cancelAll(dice);
    if (!dice->image()) dice->addImage();
    // A value outside 1 to 6 has no face: the sprite stays as it was, while scale and rotation are
    // still reset.
    if (value >= 1 && value <= 6) dice->image()->sprite = "Dices/dice_" + std::to_string(value);
    dice->transform.scale = {1, 1};
    dice->transform.rotation = 0;
}

// `shown` counts filled dice, not entries, so a skipped entry leaves no gap: with 3, an unreadable
// entry and 5, dice[0] shows 3 and dice[1] shows 5. Dice beyond the values are not hidden here;
// the caller does that beforehand. The dice pointers must not be null.
void showUsableValues(const std::vector<engine::GameObject*>& dice, const nlohmann::json& values) {
    if (!values.is_array()) return;
    size_t shown = 0;
    for (const auto& entry : values) {
        if (shown >= dice.size()) break;
        const auto v = MatchMessage::integerOf(entry);
        if (!v) continue;
        engine::GameObject* d = dice[shown++];
        d->setActive(true);
        // The sample gets the value even when it is outside 1 to 6 and the picture below does not
        // change.
        if (auto* sample = d->controller<DiceSample>()) sample->index = *v;
        if (!d->image()) d->addImage();
        if (*v >= 1 && *v <= 6) d->image()->sprite = "Dices/dice_" + std::to_string(*v);
    }
}

void hideClock(engine::GameObject* timerBg, engine::GameObject* timerText) {
    screen::setShown(timerBg, false);
    screen::setText(timerText, "");
}

bool endsMatch(const MatchMessage& m) {
    using namespace MatchTags;
    // NumberStrip relies on this list to withdraw its values, so a new kind of match end has to be
    // added here.
    return m.is(WINNER_PLAYER) || m.is(WINNER_PLAYERS) || m.is(DRAW_GAME) || m.is(MATCH_STOPPED);
}

void colourMissMarks(const std::vector<engine::GameObject*>& marks, int miss) {
    for (size_t i = 0; i < marks.size(); ++i) {
        engine::GameObject* mark = marks[i];
        if (!mark->image()) mark->addImage();
        // With miss = 2 and three marks, marks 0 and 1 turn grey and mark 2 green. The cast keeps
        // the comparison signed, so a negative `miss` leaves all of them green.
        mark->image()->color = static_cast<int>(i) < miss ? kMissedMark : kOpenMark;
    }
}

// With totalTime 15 and lossSecond 4, the tick shows 11 in black and leaves 10 and 0; the next
// tick shows 10 in red.
bool clockTick(int& totalTime, int& lossSecond, engine::GameObject* timerBg,
               engine::GameObject* timerText, bool& lastSeconds) {
    totalTime -= lossSecond;
    // The loss is cleared once it is taken off, or every later tick would subtract it again.
    lossSecond = 0;
    lastSeconds = false;
    // Zero still counts as running: it is shown in black, true is returned and the time becomes
    // -1. The next tick returns false and draws nothing.
    if (totalTime < 0) return false;
    screen::setShown(timerBg, true);
    lastSeconds = totalTime >= 1 && totalTime <= 10;
    if (timerText && timerText->text())
        timerText->text()->color = lastSeconds ? kTimerRed : kTimerBlack;
    screen::setText(timerText, std::to_string(totalTime));
    totalTime -= 1;
    return true;
}

void AwayTime::lost(double now, int ticks, int turn) {
    since_ = now;
    ticks_ = ticks;
    turn_ = turn;
}

// Focus lost at 100.0 with 5 ticks and regained at 107.6 with 7: 7 whole seconds away less 2 ticks
// that still ran gives 5 to take off. With only 3 seconds left the result is 3.
std::optional<int> AwayTime::back(double now, int ticks, int turn, int left) {
    if (since_ < 0 || turn_ != turn) return std::nullopt;  // a new turn runs its own clock
    const auto away = static_cast<long long>(std::floor(now - since_));
    const long long missed = away - (ticks - ticks_);
    since_ = -1;
    // Raising `left` to at least 0 keeps the bounds in order, which std::clamp requires.
    return static_cast<int>(std::clamp<long long>(missed, 0, std::max(left, 0)));
}

void showPicture(engine::Engine& engine, engine::GameObject* image, const std::string& value,
                 bool keepOnFailure, std::unique_ptr<PictureDownload>& downloads) {
    if (!image) return;
    if (!image->image()) image->addImage();
    const PictureSource source = resolvePicture(value, engine.resources());
    // An empty url means the picture is available as a sprite and can be set at once, without a
    // download.
    if (source.url.empty()) {
        image->image()->sprite = source.sprite;
        return;
    }
    if (!downloads) downloads = std::make_unique<PictureDownload>(engine);
    // The download dies with its owner, so the reply never outlives the image.
    downloads->fetch(source.url, [image, keepOnFailure](const std::string& sprite) {
        // The image component is checked again because the reply arrives later and the object may
        // have lost it by then.
        if (!image->image()) return;
        if (!sprite.empty())
            image->image()->sprite = sprite;
        else if (!keepOnFailure)
            image->image()->sprite = kDefaultPicture;
    });
}

}  // namespace match
