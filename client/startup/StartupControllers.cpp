/*
 * Ties each start-up controller class to the name under which the registry knows it.
 */
#include "startup/StartupControllers.h"

#include "platform/ControllerRegistry.h"
#include "startup/FeatureManagement.h"
#include "startup/FirstScene.h"
#include "startup/LoadingPanel.h"
#include "startup/NewVersionPopUp.h"
#include "startup/QuitApplication.h"

// Call this before loading a scene that uses these controllers, so that their names can be found.
void registerStartupControllers(engine::ControllerRegistry& r) {
    r.add<FirstScene>("FirstScene");
    r.add<QuitApplication>("QuitApplication");
    r.add<NewVersionPopUp>("NewVersionPopUp");
    r.add<FeatureManagement>("FeatureManagement");
    r.add<LoadingPanel>("LoadingPanel");
}
