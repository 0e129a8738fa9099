#include "AccountControllers.h"

#include "AvtarSelection.h"
#include "CreateAccount.h"
#include "LoginScript.h"
#include "OTPContainer.h"
#include "platform/ControllerRegistry.h"

void registerAccountControllers(engine::ControllerRegistry& r) {
    r.add<LoginScript>("LoginScript");
    r.add<CreateAccount>("CreateAccount");
    r.add<OTPContainer>("OTPContainer");
    r.add<AvtarSelection>("AvtarSelection");
}
