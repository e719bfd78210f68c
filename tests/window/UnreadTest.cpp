// Where the program's window cannot be read back (Plasma 6 without a GPU has no screenshot
// service), what a user still meets of a run: the desktop lists the window with its title while
// the program draws, and its close request ends the run cleanly, during the drawing and once the
// program has gone idle. The program's processor time tells the two apart: a drawing uses it for
// seconds, an idle program waiting for events next to none.

#include <iostream>

#include "ProgramOnDesktop.h"
#include "harness/Clock.h"

namespace {

// Processor seconds a second that the drawing's presents keep it well above.
constexpr double kBusy = 0.1;
// Each look at the program's processor time spans half a second.
constexpr double kLook = 0.5;

using Unread = ProgramOnDesktop;

TEST_P(Unread, IsListedWithItsTitleAndCloseWhileDrawingEndsTheRun) {
    EXPECT_EQ(desktop->ListedTitleWithin(Scaled(kShowTimeout)), "Newton fractal");
    // Two halves of a second: the program's start-up alone may fill the first.
    for (int half = 0; half < 2; half++)
        EXPECT_GT(CpuPerSecond(program, kLook), kBusy)
            << "not drawing in the second after it was listed";
    CloseAndExpectCleanEnd();
}

TEST_P(Unread, CloseOnceTheProgramIsIdleEndsTheRun) {
    const double start = Seconds();
    WaitUntilIdle(program, Scaled(kDrawTimeout));
    const double idle = CpuPerSecond(program, kLook);
    ASSERT_GE(idle, 0) << "no processor time to read: the program ended by itself";
    ASSERT_LT(idle, kIdleCpu) << "still busy after " << Seconds() - start << " s";
    std::cout << "[ IDLE     ] after " << Seconds() - start << " s and " << program.CpuSeconds()
              << " processor seconds\n";
    CloseAndExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(On, Unread, ::testing::ValuesIn(DesktopsThatCan("unread")), DesktopName);

}  // namespace
