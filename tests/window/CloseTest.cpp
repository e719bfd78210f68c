// Ending the run: the desktop's close request while the picture is drawing (the close after the
// drawing is part of each picture test), SIGINT and SIGTERM, and a close queued behind a flood of
// input.

#include <csignal>

#include "ProgramOnDesktop.h"
#include "XvfbDesktop.h"
#include "harness/ExpectedImage.h"

namespace {

using Close = ProgramOnDesktop;

TEST_P(Close, WhileDrawingStopsTheDrawing) {
    // The first rows are there; close while most of the picture is still to come. A full drawing
    // takes seconds: an end within the close budget is an end within a few rows.
    CImage image;
    ASSERT_TRUE(desktop->Read(image));
    ASSERT_GT(CheckGrowsFromTop(image), 0);
    ASSERT_TRUE(image.RowIsBlack(kPictureHeight - 1));
    CloseAndExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(On, Close, ::testing::ValuesIn(ReadableDesktops()), DesktopName);

// SIGINT and SIGTERM become SDL's quit request on Linux desktops.
using Signals = ProgramOnDesktop;

void ExpectSignalEndsTheRun(CProcess& program, int signal) {
    program.Signal(signal);
    ASSERT_TRUE(program.Wait(5));
    EXPECT_TRUE(program.Exited());
    EXPECT_EQ(program.ExitStatus(), 0);
}

TEST_P(Signals, SigintEndsTheRunWithStatusZero) {
    ExpectSignalEndsTheRun(program, SIGINT);
}

TEST_P(Signals, SigtermEndsTheRunWithStatusZero) {
    ExpectSignalEndsTheRun(program, SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(On, Signals, ::testing::ValuesIn(DesktopsThatCan("signals")), DesktopName);

// Real pointer motion and keys, which only X11 lets the tests make.
class X11Input : public ProgramOnDesktop {
  protected:
    CXvfbDesktop& X11() { return *static_cast<CXvfbDesktop*>(desktop); }
};

TEST_P(X11Input, CloseAfterAFloodOfInputEndsTheIdleProgramAtOnce) {
    CImage image;
    ASSERT_TRUE(desktop->WaitComplete(image, Scaled(kDrawTimeout)));
    // A mouse moved over the window queues an event per move, ahead of the close request.
    CXClient& x = X11().Client();
    for (int i = 0; i < 1200; i++) {
        x.MovePointer(X11().ProgramWindow(), (i * 37) % kPictureWidth, (i * 11) % kPictureHeight);
        if (i % 4 == 0)
            x.SendKey(X11().ProgramWindow());
    }
    CloseAndExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(On, X11Input, ::testing::ValuesIn(DesktopsThatCan("x11")), DesktopName);

}  // namespace
