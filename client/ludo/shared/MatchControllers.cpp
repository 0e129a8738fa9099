/*
 * Ties the match screen's controller classes to the text names they are registered under. The
 * strings are independent of the class names, so renaming a class must leave its string matching
 * the scene data.
 */
#include "ludo/shared/MatchControllers.h"

#include "ludo/shared/ChatPanel.h"
#include "ludo/shared/DiceCheckLabel.h"
#include "ludo/shared/EmojiScript.h"
#include "ludo/shared/GameController.h"
#include "ludo/shared/LooserCell.h"
#include "ludo/shared/SoundScript.h"
#include "platform/ControllerRegistry.h"

void registerMatchControllers(engine::ControllerRegistry& registry) {
    registry.add<ChatPanel>("ChatPanel");
    registry.add<EmojiScript>("EmojiScript");
    registry.add<SoundScript>("SoundScript");
    registry.add<LooserCell>("LooserCell");
    registry.add<GameController>("GameController");
    registry.add<DiceCheckLabel>("DiceCheckLabel");
}
