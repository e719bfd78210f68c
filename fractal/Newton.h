#pragma once

#include "complex/CComplex.h"

// Newton's method for z^3 - 1 over the program's fixed view. Header-only so that the drawing loop,
// the tests and the benchmarks all inline the very same arithmetic.

constexpr int kPictureWidth = 1280;
constexpr int kPictureHeight = 720;
constexpr int kCenterColumn = 640;  // maps to the real part -0.75
constexpr int kCenterRow = 360;     // maps to the imaginary part 0
constexpr double kCenterRe = 0.75;
// The double nearest 1/360, multiplied in; dividing by 360 would round differently.
constexpr double kScale = 0.002777777777777778;
// Compared with the squared distance, so a distance of 0.001.
constexpr double kTolerance = 1e-6;
constexpr int kMaxSteps = 100;
constexpr int kNoRoot = 3;  // the colour index of a pixel that reached no root

// f(z) = z^3 - 1
inline CComplex F(CComplex z) {
    static const CComplex one(1, 0);
    return z * z * z - one;
}

// f'(z) = 3 z^2
inline CComplex DF(CComplex z) {
    return z * z * 3;
}

// The cube roots of unity; a root's index is its colour index.
inline void SetRoots(CComplex roots[3]) {
    roots[0] = CComplex(1, 0);
    roots[1] = CComplex(-0.5, 0.8660254037844386);
    roots[2] = CComplex(-0.5, -0.8660254037844386);
}

// The point of the plane that pixel (column, row) stands for; the imaginary part grows downwards.
inline CComplex StartingPoint(int column, int row) {
    CComplex z;
    z.re = (column - kCenterColumn) * kScale - kCenterRe;
    z.im = (row - kCenterRow) * kScale;
    return z;
}

// The index of the root that Newton's method reaches from z, or kNoRoot when none is within the
// tolerance after kMaxSteps steps. The start itself is never tested, and a NaN never passes.
// steps receives the number of steps taken, the passing one included.
inline int NewtonIndex(CComplex z, const CComplex roots[3], int& steps) {
    for (int step = 1; step <= kMaxSteps; step++) {
        const CComplex d = DF(z);
        const CComplex f = F(z);
        const CComplex q = f / d;
        z = z - q;
        for (int i = 0; i < 3; i++) {
            if ((z - roots[i]).Norm() < kTolerance) {
                steps = step;
                return i;
            }
        }
    }
    steps = kMaxSteps;
    return kNoRoot;
}

// The colour index of one pixel of the picture.
inline int PixelIndex(int column, int row, const CComplex roots[3], int& steps) {
    return NewtonIndex(StartingPoint(column, row), roots, steps);
}
