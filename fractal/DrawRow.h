#pragma once

#include "fractal/Newton.h"
#include "sdl/CColor.h"
#include "sdl/CScreen.h"

// The colour of each root index: red, green, blue, and black for no root. All opaque.
inline void SetColors(CColor colors[4]) {
    colors[0] = CColor(255, 0, 0, 255);
    colors[1] = CColor(0, 255, 0, 255);
    colors[2] = CColor(0, 0, 255, 255);
    colors[kNoRoot] = CColor(0, 0, 0, 255);
}

// Computes one row of the picture into the screen's buffer; nothing reaches the window until
// the next Present.
inline void DrawRow(int row, const CComplex roots[3], const CColor colors[4]) {
    for (int column = 0; column < kPictureWidth; column++) {
        int steps;
        screen.SetPixel(column, row, colors[PixelIndex(column, row, roots, steps)]);
    }
}
