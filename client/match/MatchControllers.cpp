/*
 * Ties seven controller classes to text names in the registry it is given. Each text repeats its
 * class name letter for letter, so renaming a class does not by itself change the name it is
 * registered under.
 */
#include "match/MatchControllers.h"

#include "match/ChatPanel.h"
#include "match/DiceCheckLabel.h"
#include "match/DiceSample.h"
#include "match/EmojiScript.h"
#include "match/GameController.h"
#include "match/LooserCell.h"
#include "match/SoundScript.h"
#include "platform/ControllerRegistry.h"

void registerMatchControllers(engine::ControllerRegistry& registry) {
    registry.add<ChatPanel>("ChatPanel");
    registry.add<EmojiScript>("EmojiScript");
    registry.add<SoundScript>("SoundScript");
    registry.add<LooserCell>("LooserCell");
    registry.add<GameController>("GameController");
    registry.add<DiceCheckLabel>("DiceCheckLabel");
    registry.add<DiceSample>("DiceSample");
}
