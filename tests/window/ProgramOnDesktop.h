#pragma once

// What the real-window tests share: the program started on a desktop of the table of desktops,
// the time limits, and the comparisons with the computed picture. Each test is instantiated for
// the desktops that have the abilities it needs, and never asks which desktop it is on.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "Desktop.h"
#include "DesktopTable.h"
#include "Process.h"
#include "XvfbDesktop.h"
#include "harness/Image.h"

// Native limits; Scaled() stretches them for the slower builds.
constexpr double kShowTimeout = 30;   // start-up, Wine included
constexpr double kDrawTimeout = 120;  // a full drawing takes a few seconds
// How long the program may go on after a close request before the test gives up on it.
constexpr double kEndTimeout = 10;
// Processor seconds a second that an idle program, waiting for events, stays under: a wait that
// sleeps between its turns uses next to none, one that spins a whole core.
constexpr double kIdleCpu = 0.03;

// The processor seconds a second that the program uses over the next seconds; -1 where its
// processor time cannot be read (the program has ended), which no idle check may take as idle.
double CpuPerSecond(const CProcess& program, double seconds);
// Waits, for at most timeoutSeconds, until the program uses under kIdleCpu processor seconds a
// second over half a second, as it does once its picture is complete; the last figure, -1 once
// the program has ended.
double WaitUntilIdle(const CProcess& program, double timeoutSeconds);

// A time limit of the real program, scaled by NEWTON_TIME_SCALE where the build is slower at
// start and exit than a user's (the sanitizer builds and programs under qemu-user set it); a
// limit stays tight everywhere else.
double Scaled(double seconds);

// This build's program, or the one that NEWTON_PROGRAM names: a copy of it with a fault put in,
// which the tests must fail (tests/faults).
std::string ThisBuildsProgram();
// The program that runs on a desktop: the Windows executable under Wine, another architecture's
// build under qemu-user, this build's own elsewhere; "" when the script that builds it has not.
std::string ProgramFor(const std::string& desktop);
// Why the program cannot be tried on this desktop here (its program or a tool is missing), or "".
std::string Unavailable(const std::string& desktop);
// The environment of the program under test on a desktop: for this build's own program, what
// sanitizer runs preload (see tests/CMakeLists.txt); nothing is preloaded into an emulator.
CProcess::Env ProgramEnv(const CDesktop& desktop, CProcess::Env env);
// Each desktop is started once per test process, when a test first needs it, and killed with it;
// null when it did not start.
CDesktop* Started(const std::string& name);

// A desktop's name as a test's: the row's own name (the table's reader lets through no other
// characters than gtest takes).
std::string DesktopName(const ::testing::TestParamInfo<std::string>& info);
// The desktops that run this build's own program (natively, through XWayland, or as SDL chooses
// in a session).
std::vector<std::string> DesktopsOfThisBuild();
// The desktops where this build's program is an X client of an X server of the tests' own
// (Xvfb, alone or with a window manager), whose properties the tests can read.
std::vector<std::string> NativeX11Desktops();

// Keeps a line of what a test saw on its desktop (what: sdl, idle) in the build folder, where the
// test command gathers such lines for its summary: NAME-seen-DESKTOP.txt.
void RecordSeen(const std::string& what, const std::string& line);

// Pixels of the image that differ from the computed picture.
int Differing(const CImage& image);
// Pixels of the window at place, in a shot of the screen, that show none of the picture's pixels
// that their area covers once the picture is scaled to the window (SDL samples one of them):
// every pixel of a window that shows a stale, cropped or spilling picture, or another size's.
int DifferingScaled(const CImage& shot, const CWindowPlace& place);
// The number of rows drawn so far; fails the test if a black row lies between drawn ones or a
// drawn row differs from the computed picture.
int CheckGrowsFromTop(const CImage& image);
// The number of rows above the first black one, checking nothing: for reads of a window that may
// be going away.
int RowsFromTop(const CImage& image);

// The program started on the desktop that the test is instantiated for, its window drawing.
class ProgramOnDesktop : public ::testing::TestWithParam<std::string> {
  protected:
    // Starts the row's desktop, then the program, and waits for its window.
    void SetUp() override;
    // Keeps the desktop's slowest answer so far among what the test saw (answer-seen-NAME.txt).
    void TearDown() override;
    void StartDesktop();
    void StartProgram();

    // Sends the desktop's close request and expects a clean end (status 0, nothing printed)
    // within the desktop's close budget from the moment the request left. The program must still
    // run when the request leaves: one that ended by itself would otherwise pass.
    void CloseAndExpectCleanEnd();
    // The same, with budget in seconds, scaled.
    void CloseAndExpectCleanEnd(double budget);

    // Stops the program (SIGSTOP), and lets it run on for seconds before stopping it again: the
    // tests read its window between such slices, so that they see it row by row however fast it
    // draws. What it presented before the stop is what the window shows meanwhile.
    void StopProgram() { program.Signal(SIGSTOP); }
    void RunProgramFor(double seconds);
    void ContinueProgram() { program.Signal(SIGCONT); }

    CDesktop* desktop = nullptr;
    CProcess program;
};

// The same where the program is a client of an X server of the tests' own, for what only X11
// lets the tests do: read the window's properties, move the pointer, type keys.
class ProgramOnOwnXServer : public ProgramOnDesktop {
  protected:
    void SetUp() override {
        ProgramOnDesktop::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(desktop->OwnXServer(), nullptr) << "the program is no client of an X server here";
    }
    CXvfbDesktop& X11() { return *desktop->OwnXServer(); }
};
