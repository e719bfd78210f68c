#pragma once

#include "complex/CComplex.h"

// sin(x + iy) = sin x cosh y + i cos x sinh y, computed literally.
CComplex Sin(CComplex z);
// cos(x + iy) = cos x cosh y - i sin x sinh y, computed literally.
CComplex Cos(CComplex z);
