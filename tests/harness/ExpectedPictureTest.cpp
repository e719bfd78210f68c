// The committed picture that the real-window and web tests expect is the one that the program's
// own iteration computes, pixel for pixel.

#include <gtest/gtest.h>

#include "harness/ExpectedImage.h"

namespace {

TEST(ExpectedPicture, IsTheComputedOne) {
    const CImage& expected = Expected();
    const CImage computed = ComputedImage();
    ASSERT_EQ(expected.width, computed.width);
    ASSERT_EQ(expected.height, computed.height);
    int differing = 0;
    for (size_t i = 0; i < computed.rgb.size(); i++)
        differing += expected.rgb[i] != computed.rgb[i];
    EXPECT_EQ(differing, 0) << "docs/newton-fractal.png is not the computed picture; if the "
                               "change is meant, expected_picture --computed rewrites it";
}

}  // namespace
