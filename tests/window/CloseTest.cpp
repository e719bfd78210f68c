// Ending the run: the desktop's close request while the picture is drawing (the close after the
// drawing is part of each picture test), SIGINT and SIGTERM, a close queued behind a flood of
// input, and no end from any other input.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>

#include "ProgramOnDesktop.h"
#include "XvfbDesktop.h"
#include "harness/Clock.h"
#include "harness/ExpectedImage.h"

namespace {

using Close = ProgramOnDesktop;

// Rows the program may draw after a close request reaches it: the one it is drawing, and one
// for each event queued ahead of the request (each row takes one event).
constexpr int kRowsAfterClose = 20;
// How long the program runs between two reads once the request has left.
constexpr double kSlice = 0.01;

TEST_P(Close, WhileDrawingStopsTheDrawing) {
    // Stopped, the program shows a known number of rows when the request leaves; from then on it
    // runs in short slices with its window read between them, so that rows drawn after the
    // request are seen however fast it draws. A read shows what the program presented last,
    // once the desktop has shown it: read until two reads agree.
    StopProgram();
    CImage image;
    int before = -1;
    for (int same = 0, reads = 0; same < 1 && reads < 100; reads++) {
        ASSERT_TRUE(desktop->Read(image));
        const int drawn = CheckGrowsFromTop(image);
        same = drawn == before ? same + 1 : 0;
        before = drawn;
        Pause();
    }
    ASSERT_GT(before, 0);
    ASSERT_LT(before, kPictureHeight - 2 * kRowsAfterClose) << "drawn before the close could leave";
    ASSERT_TRUE(program.Running()) << "the program ended while drawing";
    double sent = 0;
    ASSERT_TRUE(desktop->Close(sent)) << "the desktop could not send its close request";
    int after = before;
    double ran = 0;
    // Until the program has ended or its window has gone (a compositor may show a window's last
    // frame for a moment after its program ended: sway 1.10 did).
    while (ran < Scaled(desktop->CloseBudget()) && program.Running() && desktop->Read(image)) {
        after = std::max(after, RowsFromTop(image));
        RunProgramFor(kSlice);
        ran += kSlice;
    }
    const double continued = Seconds();
    ContinueProgram();
    ASSERT_TRUE(program.Wait(Scaled(kEndTimeout))) << "still running after the close request";
    const double took = ran + program.EndedAt() - continued;
    std::cout << "[ CLOSE    ] ended after " << after - before << " more rows and " << took
              << " s of running after the request\n";
    EXPECT_LE(after - before, kRowsAfterClose) << "rows drawn after the close request";
    EXPECT_LT(took, Scaled(desktop->CloseBudget())) << "seconds of running after the request";
    EXPECT_TRUE(program.Exited());
    EXPECT_EQ(program.ExitStatus(), 0);
    EXPECT_EQ(program.Output(), "");
    // With the window gone, the desktop's close finds nothing to close and says so: a close that
    // passed anyway would pass a program that had ended by itself. A desktop may list a window
    // for a moment after it went.
    bool closed = true;
    for (const double end = Seconds() + Scaled(2); closed && Seconds() < end; Pause())
        closed = desktop->Close(sent);
    EXPECT_FALSE(closed) << "the desktop's close passed with no window of the program's there";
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
using X11Input = ProgramOnOwnXServer;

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
    // A program that takes one event a 16 ms turn is still taking them 29 s on (1,800 events),
    // far past kEndTimeout. One that takes them all ended 0.04 s after the request on an idle
    // machine and 0.06 to 0.08 s beside 30 busy loops on 15 cores, but 1.13 s once beside the
    // test command's five runs at once (their unpacking and builds): the flood's own budget has
    // the margin that figure needs, and still lies well below the fault's.
    constexpr double kFloodBudget = 3;
    CloseAndExpectCleanEnd(kFloodBudget);
}

INSTANTIATE_TEST_SUITE_P(On, X11Input, ::testing::ValuesIn(DesktopsThatCan("x11")), DesktopName);

// Only the close request ends the run: keys are dropped, and the picture stays.
using Keys = ProgramOnDesktop;

TEST_P(Keys, LeaveTheFinishedPicture) {
    CImage image;
    ASSERT_TRUE(desktop->WaitComplete(image, Scaled(kDrawTimeout)));
    ASSERT_TRUE(desktop->TypeKeys(40)) << "the desktop could not type";
    // The idle program takes every pending event each turn of 16 ms: a second is ample.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(program.Running()) << "keys ended the program: status " << program.ExitStatus()
                                   << ", output \"" << program.Output() << "\"";
    ASSERT_TRUE(desktop->Read(image));
    EXPECT_EQ(Differing(image), 0);
    CloseAndExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(On, Keys, ::testing::ValuesIn(DesktopsThatCan("keys")), DesktopName);

}  // namespace
