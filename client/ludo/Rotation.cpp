/*
 * Spins its object at the pace of the fixed steps, whatever the frame rate.
 */
#include "ludo/Rotation.h"

#include "platform/ScreenHelpers.h"

void Rotation::FixedUpdate() {
    screen::turn(&gameObject(), kDegreesPerStep);
}
