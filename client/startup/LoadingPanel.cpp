/*
 * Keeps a waiting player informed through timers set up in Awake, one for the dice and, in
 * one-to-one games, one for the texts, while FixedUpdate turns the spinner. Socket events flip
 * serverConnected; while it is false, dice and spinner stand still and the error text takes over
 * the label.
 */
#include "startup/LoadingPanel.h"

#include <random>

#include "core/GameConstantData.h"
#include "core/GameDelegate.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"

namespace {

std::mt19937& randomSource() {
    static std::mt19937 source{std::random_device{}()};
    return source;
}

}  // namespace

LoadingPanel::LoadingPanel() {
    action("changeText", [this] { changeText(); });
}

void LoadingPanel::Awake() {
    needs({"loading", "msgText", "diceLoading"});
    loading = ref("loading");
    msgText = ref("msgText");
    diceLoading = ref("diceLoading");
    message = {"Waiting for opponent.", "Stay tuned while we connect you to another real player.",
               "Thanks for waiting, Your opponent will join you soon."};
    screen::setText(msgText, "");
    // The label stays empty for the first 5 seconds; other game types get no rotation.
    if (GameConstantData::GameType == GameConstantData::OneToOne)
        invokeRepeating(5, 5, [this] { changeText(); });
    // The flag is static, so a loss seen by an earlier overlay would otherwise carry over to this
    // one.
    serverConnected = true;
    // A repeating call rather than a routine: the dice keep rolling for as long as the
    // overlay lives, shown or not.
    invokeRepeating(0, 0.05, [this] { rollDice(); });
}

void LoadingPanel::OnEnable() {
    // A second enable without a disable in between must not subscribe twice.
    if (!subscriptions_.empty()) return;
    subscriptions_.add(GameDelegate::onSocketConnectionChange.subscribe(
        this, &LoadingPanel::onSocketConnectionChange));
}

void LoadingPanel::OnDisable() {
    subscriptions_.clear();
}

void LoadingPanel::OnDestroy() {
    subscriptions_.clear();
}

void LoadingPanel::changeText() {
    if (message.empty()) return;
    // Both ends are included, so three texts give indexes 0 to 2; for an empty list size() - 1
    // would wrap to a huge number, hence the check above.
    std::uniform_int_distribution<size_t> pick(0, message.size() - 1);
    screen::setText(msgText, message[pick(randomSource())]);
}

void LoadingPanel::rollDice() {
    if (!serverConnected || !diceLoading) return;
    try {
        std::uniform_int_distribution<int> face(1, 7);
        if (!diceLoading->image()) diceLoading->addImage();
        diceLoading->image()->sprite = "Dices/Dice" + std::to_string(face(randomSource()));
    } catch (...) {
        // A missing picture leaves the last one up.
    }
}

void LoadingPanel::onSocketConnectionChange(bool connected) {
    serverConnected = connected;
}

void LoadingPanel::FixedUpdate() {
    if (!serverConnected) {
        // Written again at each fixed step, so a text put up by the rotation timer does not last
        // while the connection is down.
        screen::setText(msgText, "Unable to Connect with server. Please Try again.");
        return;
    }
    if (screen::isShown(loading)) screen::turn(loading, 5);
}
