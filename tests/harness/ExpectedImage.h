#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ComputedPicture.h"
#include "harness/Image.h"
#include "harness/Png.h"

// The colours of the four root indices as a desktop reads them back: red, green, blue, black.
constexpr uint32_t kRgb[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000};

// The picture that the program's own iteration computes, as a desktop or a browser shows it.
inline CImage ComputedImage() {
    CImage computed;
    computed.width = kPictureWidth;
    computed.height = kPictureHeight;
    for (int color : Computed().color)
        computed.rgb.push_back(kRgb[color]);
    return computed;
}

// The picture every real-window and web test expects: the committed docs/newton-fractal.png, so
// that a change to the iteration cannot move both sides of a comparison. The unit tests check it
// against ComputedImage(); expected_picture --computed rewrites it on purpose.
inline const CImage& Expected() {
    static const CImage image = [] {
        CImage expected;
        if (!LoadPng(NEWTON_EXPECTED_PNG, expected) || expected.width != kPictureWidth ||
            expected.height != kPictureHeight) {
            fprintf(stderr, "the expected picture %s is not a %d x %d RGB PNG\n",
                    NEWTON_EXPECTED_PNG, kPictureWidth, kPictureHeight);
            abort();
        }
        return expected;
    }();
    return image;
}
