#pragma once

#include <vector>

#include "fractal/Newton.h"

// The whole picture as the program's own per-pixel function computes it, off-screen, once per
// test process: the colour index and the step count of every pixel, row-major from the top-left.
struct ComputedPicture {
    std::vector<int> color;
    std::vector<int> steps;

    int ColorAt(int column, int row) const { return color[row * kPictureWidth + column]; }
    int StepsAt(int column, int row) const { return steps[row * kPictureWidth + column]; }
};

inline const ComputedPicture& Computed() {
    static const ComputedPicture picture = [] {
        ComputedPicture p;
        p.color.resize(kPictureWidth * kPictureHeight);
        p.steps.resize(kPictureWidth * kPictureHeight);
        CComplex roots[3];
        SetRoots(roots);
        for (int row = 0; row < kPictureHeight; row++) {
            for (int column = 0; column < kPictureWidth; column++) {
                const int i = row * kPictureWidth + column;
                p.color[i] = PixelIndex(column, row, roots, p.steps[i]);
            }
        }
        return p;
    }();
    return picture;
}
