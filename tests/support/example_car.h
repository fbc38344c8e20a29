// The example car: a low-poly saloon in five paint jobs, shared by the
// generators of the example data.
#pragma once

#include "tests/support/archive_builder.h"

// File units, 512 to one unit of the scene: x to the right, y forward (the
// car faces +y), z up, the ground at z = 0. The materials are those of
// examples/defmat.txt. Every face lists its corners clockwise as seen from
// outside, which is the side the renderer draws.
ArchiveShape example_car_shape();
