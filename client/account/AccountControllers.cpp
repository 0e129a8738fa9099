#include "AccountControllers.h"

#include "AvtarSelection.h"
#include "ControllerRegistry.h"
#include "CreateAccount.h"
#include "LoginScript.h"
#include "OTPContainer.h"

void registerAccountControllers() {
    auto& r = engine::ControllerRegistry::global();
    r.add<LoginScript>("LoginScript");
    r.add<CreateAccount>("CreateAccount");
    r.add<OTPContainer>("OTPContainer");
    r.add<AvtarSelection>("AvtarSelection");
}
