#include "StartupControllers.h"

#include "ControllerRegistry.h"
#include "FeatureManagement.h"
#include "FirstScene.h"
#include "LoadingPanel.h"
#include "NewVersionPopUp.h"
#include "QuitApplication.h"

void registerStartupControllers() {
    auto& r = engine::ControllerRegistry::global();
    r.add<FirstScene>("FirstScene");
    r.add<QuitApplication>("QuitApplication");
    r.add<NewVersionPopUp>("NewVersionPopUp");
    r.add<FeatureManagement>("FeatureManagement");
    r.add<LoadingPanel>("LoadingPanel");
}
