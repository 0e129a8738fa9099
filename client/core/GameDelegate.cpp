/*
 * Lists the hub's events through their common base, so sweeping and counting need not know
 * argument types.
 */
#include "core/GameDelegate.h"

const std::vector<GameEventBase*>& GameDelegate::events() {
    // Kept by hand: an event left out here would be missed by unsubscribeAll and handlerCount. The
    // pointers stay valid because the events are static members.
    static const std::vector<GameEventBase*> all = {
        &onRecivedMassage,  &onSocketConnectionChange, &onPlayerSyncronized,    &onSendTableCode,
        &onNumberSelection, &onShowButtonPanel,        &onHideButtonPanel,      &onHideGotipanel,
        &onDisableAllGoti,  &onStopSelection,          &onRemoveNumber,         &onMoveGoti,
        &onCloseGoti,       &onOpenGotiAction,         &onplayerTurn,           &onRollDice,
        &onCutGotiSound,    &onClappingSound,          &onTimerSound,           &onLadderSound,
        &onSnakeSound,      &onUserVerificationDone,   &onOpenOTPContainer,     &onVarifyOTP,
        &onSelectAvtar,     &onErrorMessage,           &onFacebookRequestTable, &onPlayerjoinTable,
    };
    return all;
}

std::size_t GameDelegate::handlerCount() {
    std::size_t n = 0;
    for (const GameEventBase* e : events()) n += e->handlerCount();
    return n;
}
