// The picture on every desktop: drawn row by row from the top, the window refreshed after every
// row, and once complete equal to the computed one in every pixel, staying so until the close
// with the program idle.
// One run of the program shows it all: each read compares every drawn row with the computed
// picture, so the last read, with every row drawn, is the whole.

#include <algorithm>
#include <array>
#include <chrono>
#include <iostream>
#include <numeric>
#include <sstream>
#include <thread>

#include "ProgramOnDesktop.h"
#include "harness/Clock.h"
#include "harness/ExpectedImage.h"

namespace {

// How many reads the program is run in slices for, at most, before it is let go: a program that
// refreshes after every row shows row counts with no common divisor within two or three of them.
constexpr int kSlicedReads = 20;
// How long the complete picture must stay, with the program running, at least: longer than a
// program that quit by itself a moment after its last row would last; where a desktop may take
// longer to end a program (Wine), its close budget, so that such a program is gone by then.
constexpr double kStays = 2.5;
// The program's processor time is measured over kIdleSpan seconds, from kSettle seconds after
// the last row was seen.
constexpr double kSettle = 1;
constexpr double kIdleSpan = 2;

// The slices differ in length, so that the rows drawn in them do not fall into step.
double Slice(int read) {
    return (4 + (read * 7) % 17) / 1000.0;
}

using Picture = ProgramOnDesktop;

TEST_P(Picture, GrowsRowByRowToTheComputedPictureWhichStaysUntilTheClose) {
    // While the row counts read so far share a divisor, the program runs only in short slices
    // between reads: a window refreshed every n rows would show multiples of n alone, however
    // fast it draws.
    CImage image;
    int partial = 0;
    int last = 0;
    int divisor = 0;  // of the row counts read while the picture was partial
    int sliced = 0;
    const double end = Seconds() + Scaled(kDrawTimeout);
    while (last < kPictureHeight && Seconds() < end) {
        const bool slicing = divisor != 1 && sliced < kSlicedReads;
        if (slicing)
            StopProgram();
        const bool read = desktop->Read(image);
        ContinueProgram();
        ASSERT_TRUE(read) << "the window went before the picture was complete";
        const int drawn = CheckGrowsFromTop(image);
        EXPECT_GE(drawn, last) << "rows disappeared";
        if (drawn > 0 && drawn < kPictureHeight) {
            partial++;
            divisor = std::gcd(divisor, drawn);
        }
        last = drawn;
        if (last < kPictureHeight) {
            std::this_thread::sleep_for(
                std::chrono::duration<double>(slicing ? Slice(sliced++) : 0.1));
        }
    }
    ASSERT_EQ(last, kPictureHeight) << "the picture was not completed in time";
    EXPECT_GT(partial, 0) << "no readback caught the picture half drawn";
    EXPECT_EQ(divisor, 1) << "each of " << partial << " reads of the half-drawn picture showed a "
                          << "multiple of " << divisor << " rows: the window is not refreshed "
                          << "after every row";
    ASSERT_EQ(image.width, kPictureWidth);
    ASSERT_EQ(image.height, kPictureHeight);
    std::array<long, 4> counts{};
    for (uint32_t pixel : image.rgb) {
        for (int c = 0; c < 4; c++)
            counts[c] += pixel == kRgb[c];
    }
    EXPECT_EQ(Differing(image), 0);
    EXPECT_EQ(counts, (std::array<long, 4>{226210, 347201, 348188, 1}));

    // Once the picture is complete the program waits for the close and uses next to no
    // processor time: measured from a second after the last row was seen, with no waiting for
    // the figure to fall, so a wait that spins or a desktop that keeps the program busy fails.
    std::this_thread::sleep_for(std::chrono::duration<double>(kSettle));
    const double idle = CpuPerSecond(program, kIdleSpan);
    std::ostringstream seen;
    seen << GetParam() << ": idle " << idle << " processor s per s over " << kIdleSpan
         << " s, from " << kSettle << " s after the last row\n";
    RecordSeen("idle", seen.str());
    std::cout << "[ IDLE     ] " << seen.str();
    ASSERT_GE(idle, 0) << "no processor time to read: the program ended after its picture";
    EXPECT_LT(idle, kIdleCpu) << "processor seconds a second once the picture was complete";
    // The finished picture stays on the screen until the user closes the window.
    std::this_thread::sleep_for(std::chrono::duration<double>(
        std::max(0.0, std::max(kStays, desktop->CloseBudget()) - kSettle - kIdleSpan)));
    ASSERT_TRUE(program.Running()) << "the program ended by itself after its picture";
    ASSERT_TRUE(desktop->Read(image)) << "the window went after its picture";
    EXPECT_EQ(Differing(image), 0) << "the picture changed after it was complete";
    CloseAndExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(On, Picture, ::testing::ValuesIn(ReadableDesktops()), DesktopName);

}  // namespace
