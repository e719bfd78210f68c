#pragma once

#include <cstdint>

#include "ComputedPicture.h"
#include "harness/Image.h"

// The colours of the four root indices as a desktop reads them back: red, green, blue, black.
constexpr uint32_t kRgb[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000};

// The picture the program's own iteration computes, as a desktop or a browser shows it.
inline const CImage& Expected() {
    static const CImage image = [] {
        CImage expected;
        expected.width = kPictureWidth;
        expected.height = kPictureHeight;
        for (int color : Computed().color)
            expected.rgb.push_back(kRgb[color]);
        return expected;
    }();
    return image;
}
