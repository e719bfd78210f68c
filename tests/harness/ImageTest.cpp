// A screen at scale 2 read one pixel a 2 x 2 block: only blocks of one colour keep theirs.

#include <gtest/gtest.h>

#include "harness/Image.h"

namespace {

constexpr uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF;

CImage Of(int width, int height, std::vector<uint32_t> rgb) {
    CImage image;
    image.width = width;
    image.height = height;
    image.rgb = std::move(rgb);
    return image;
}

struct DownscaleCase {
    const char* name;
    CImage shot;
    CImage expected;
};

class Downscale : public ::testing::TestWithParam<DownscaleCase> {};

TEST_P(Downscale, KeepsOnlyEvenBlocks) {
    const CImage image = Downscaled(GetParam().shot, 2);
    EXPECT_EQ(image.width, GetParam().expected.width);
    EXPECT_EQ(image.height, GetParam().expected.height);
    EXPECT_EQ(image.rgb, GetParam().expected.rgb);
}

INSTANTIATE_TEST_SUITE_P(
    Image, Downscale,
    ::testing::Values(
        DownscaleCase{"EvenBlocks",
                      Of(4, 2,
                         {R, R, G, G,  //
                          R, R, G, G}),
                      Of(2, 1, {R, G})},
        // One pixel of a block another colour, as smoothing or a half-pixel shift leaves it.
        DownscaleCase{"OneOddPixel",
                      Of(4, 2,
                         {R, R, G, G,  //
                          R, B, G, G}),
                      Of(2, 1, {kUnevenBlock, G})},
        // A picture one pixel off the blocks: every block straddles two colours.
        DownscaleCase{"Shifted",
                      Of(4, 2,
                         {R, G, G, B,  //
                          R, G, G, B}),
                      Of(2, 1, {kUnevenBlock, kUnevenBlock})},
        // An odd last column and row are left out.
        DownscaleCase{"OddEdges",
                      Of(3, 3,
                         {R, R, B,  //
                          R, R, B,  //
                          B, B, B}),
                      Of(1, 1, {R})}),
    [](const ::testing::TestParamInfo<DownscaleCase>& info) { return info.param.name; });

}  // namespace
