#include "StartupControllers.h"

#include "FeatureManagement.h"
#include "FirstScene.h"
#include "LoadingPanel.h"
#include "NewVersionPopUp.h"
#include "QuitApplication.h"
#include "platform/ControllerRegistry.h"

void registerStartupControllers(engine::ControllerRegistry& r) {
    r.add<FirstScene>("FirstScene");
    r.add<QuitApplication>("QuitApplication");
    r.add<NewVersionPopUp>("NewVersionPopUp");
    r.add<FeatureManagement>("FeatureManagement");
    r.add<LoadingPanel>("LoadingPanel");
}
