/*
 * Binds the eight account controller classes to string names, so the engine's registry can find a
 * controller class by name.
 */
#include "account/AccountControllers.h"

#include "account/AvtarSelection.h"
#include "account/ChangePassword.h"
#include "account/CreateAccount.h"
#include "account/ForgetPanel.h"
#include "account/GameProfile.h"
#include "account/LoginScript.h"
#include "account/OTPContainer.h"
#include "account/PersonalProfile.h"
#include "platform/ControllerRegistry.h"

void registerAccountControllers(engine::ControllerRegistry& r) {
    // The strings are lookup keys: renaming a class leaves them alone, while changing one breaks
    // lookups by the old name.
    r.add<LoginScript>("LoginScript");
    r.add<CreateAccount>("CreateAccount");
    r.add<OTPContainer>("OTPContainer");
    r.add<AvtarSelection>("AvtarSelection");
    r.add<ForgetPanel>("ForgetPanel");
    r.add<ChangePassword>("ChangePassword");
    r.add<PersonalProfile>("PersonalProfile");
    r.add<GameProfile>("GameProfile");
}
