// The picture on every desktop: drawn row by row from the top, and once complete equal to the
// computed one in every pixel. One run of the program shows both: each read compares every
// drawn row with the computed picture, so the last read, with every row drawn, is the whole.

#include <array>
#include <chrono>
#include <thread>

#include "ProgramOnDesktop.h"
#include "harness/Clock.h"
#include "harness/ExpectedImage.h"

namespace {

using Picture = ProgramOnDesktop;

TEST_P(Picture, GrowsFromTheTopToTheComputedPictureAndCloseEndsTheRun) {
    CImage image;
    int partial = 0;
    int last = 0;
    const double end = Seconds() + Scaled(kDrawTimeout);
    while (last < kPictureHeight && Seconds() < end && desktop->Read(image)) {
        const int drawn = CheckGrowsFromTop(image);
        EXPECT_GE(drawn, last) << "rows disappeared";
        partial += drawn > 0 && drawn < kPictureHeight;
        last = drawn;
        if (last < kPictureHeight)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(last, kPictureHeight) << "the picture was not completed in time";
    EXPECT_GT(partial, 0) << "no readback caught the picture half drawn";
    ASSERT_EQ(image.width, kPictureWidth);
    ASSERT_EQ(image.height, kPictureHeight);
    std::array<long, 4> counts{};
    for (uint32_t pixel : image.rgb) {
        for (int c = 0; c < 4; c++)
            counts[c] += pixel == kRgb[c];
    }
    EXPECT_EQ(Differing(image), 0);
    EXPECT_EQ(counts, (std::array<long, 4>{226210, 347201, 348188, 1}));
    CloseAndExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(On, Picture, ::testing::ValuesIn(ReadableDesktops()), DesktopName);

}  // namespace
