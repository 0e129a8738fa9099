#include "account/AccountControllers.h"

#include "account/AvtarSelection.h"
#include "account/CreateAccount.h"
#include "account/LoginScript.h"
#include "account/OTPContainer.h"
#include "platform/ControllerRegistry.h"

void registerAccountControllers(engine::ControllerRegistry& r) {
    r.add<LoginScript>("LoginScript");
    r.add<CreateAccount>("CreateAccount");
    r.add<OTPContainer>("OTPContainer");
    r.add<AvtarSelection>("AvtarSelection");
}
