#include "Rotation.h"

#include "ScreenHelpers.h"

void Rotation::FixedUpdate() {
    screen::turn(&gameObject(), kDegreesPerStep);
}
