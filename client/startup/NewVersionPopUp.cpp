/*
 * Copies the session's update message into the pop-up each time it is enabled and sends the player
 * to the download link on okay.
 */
#include "startup/NewVersionPopUp.h"

#include "api/GameManager.h"
#include "platform/Engine.h"
#include "platform/ScreenHelpers.h"

NewVersionPopUp::NewVersionPopUp() {
    action("okay", [this] { okay(); });
}

void NewVersionPopUp::Awake() {
    needs({"Message"});
    Message = ref("Message");
}

void NewVersionPopUp::OnEnable() {
    if (GameManager* session = GameManager::getInstance())
        screen::setText(Message, session->AppUpdateMessage);
}

void NewVersionPopUp::okay() {
    GameManager* session = GameManager::getInstance();
    // With no link from the session the button does nothing.
    if (session && !session->downloadLink.empty())
        screen::openWebAddress(engine(), session->downloadLink);
}
