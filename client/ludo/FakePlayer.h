// A seat kind whose own operations all do nothing (a placeholder seat in the design).
#pragma once

#include "ludo/BasePlayer.h"

class FakePlayer : public BasePlayer {};
