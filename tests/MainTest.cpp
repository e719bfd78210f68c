// The program's own main, linked against the recording fake of SDL: when it draws, when it stops,
// and what it leaves on the screen.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ComputedPicture.h"
#include "fake/FakeSDL.h"
#include "fractal/Newton.h"
#include "sdl/CEvents.h"
#include "sdl/CScreen.h"

int NewtonFractalMain(int argc, char* argv[]);  // the program's main, renamed for this test

namespace {

const uint32_t kRowColors[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u};

// What one run of main did.
struct MainRun {
    int result;
    std::vector<std::string> calls;
};

MainRun RunMain() {
    screen = CScreen();
    events = CEvents();
    char program[] = "newton-fractal";
    char option[] = "--ignored";
    char* argv[] = {program, option, nullptr};
    const int result = NewtonFractalMain(2, argv);
    return {result, fake::Calls()};
}

// Every pixel of rows 0 to lastRow in its Newton colour, the rows below opaque black.
void ExpectRowsDrawnThrough(int lastRow) {
    const std::vector<uint32_t>& frame = fake::LastUpload();
    ASSERT_EQ(frame.size(), static_cast<size_t>(kPictureWidth * kPictureHeight));
    int wrong = 0;
    for (int row = 0; row < kPictureHeight; row++) {
        for (int column = 0; column < kPictureWidth; column++) {
            const uint32_t expected =
                row <= lastRow ? kRowColors[Computed().ColorAt(column, row)] : 0xFF000000u;
            wrong += frame[row * kPictureWidth + column] != expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The last calls of every run release everything in reverse order of creation.
void ExpectTeardownLast(const std::vector<std::string>& calls) {
    ASSERT_GE(calls.size(), 4u);
    const std::vector<std::string> tail(calls.end() - 4, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"SDL_DestroyTexture(texture)",
                                              "SDL_DestroyRenderer(renderer)",
                                              "SDL_DestroyWindow(window)", "SDL_Quit()"}));
}

class Main : public ::testing::Test {
  protected:
    void SetUp() override { fake::Reset(); }
};

TEST_F(Main, StartsWithWindowRendererAndTexture) {
    fake::PushEventAfterPresent(1, SDL_QUIT);
    const MainRun run = RunMain();
    ASSERT_GE(run.calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(run.calls.begin(), run.calls.begin() + 4),
              (std::vector<std::string>{
                  "SDL_Init(32)",
                  "SDL_CreateWindow(\"Newton fractal\", 536805376, 536805376, 1280, 720, 4)",
                  "SDL_CreateRenderer(window, -1, 2)",
                  "SDL_CreateTexture(renderer, 372645892, 0, 1280, 720)"}));
    EXPECT_EQ(run.calls[4], "SDL_UpdateTexture(texture, null, pointer, 5120)");
}

// A close request arriving while row r is drawn (after present r + 1 of the fake's count):
// events queued ahead of it each cost one more row, and the idle loop makes no turn.
struct QuitCase {
    const char* name;
    int afterPresent;
    std::vector<Uint32> events;
    int presents;
};

void PrintTo(const QuitCase& c, std::ostream* os) {
    *os << c.name;
}

class QuitWhileDrawing : public Main, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitWhileDrawing, StopsAfterTheRowThatTookIt) {
    const QuitCase& c = GetParam();
    for (Uint32 type : c.events)
        fake::PushEventAfterPresent(c.afterPresent, type);
    const MainRun run = RunMain();
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(fake::Count("SDL_RenderPresent"), c.presents);
    EXPECT_EQ(fake::Count("SDL_UpdateTexture"), c.presents);
    EXPECT_EQ(fake::Count("SDL_PollEvent"), c.presents);
    EXPECT_EQ(fake::Count("SDL_Delay"), 0);
    ExpectTeardownLast(run.calls);
    ExpectRowsDrawnThrough(c.presents - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Main, QuitWhileDrawing,
    ::testing::Values(QuitCase{"AfterFirstRow", 1, {SDL_QUIT}, 1},
                      QuitCase{"AfterRow200", 201, {SDL_QUIT}, 201},
                      QuitCase{"OneEventAheadCostsARow", 201, {SDL_MOUSEMOTION, SDL_QUIT}, 202},
                      QuitCase{"ThreeEventsAhead",
                               201,
                               {SDL_WINDOWEVENT, SDL_KEYDOWN, SDL_MOUSEMOTION, SDL_QUIT},
                               204},
                      QuitCase{"AfterLastRow", 720, {SDL_QUIT}, 720}),
    [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

// Input after the drawing: events queued right after the last present and after the n-th 16 ms
// pause, and how many polls each idle turn makes before its pause. A turn empties the queue, so
// a burst of input ahead of the close costs no pauses; an empty queue costs one pause a turn.
struct IdleCase {
    const char* name;
    std::vector<Uint32> afterLastPresent;
    std::map<int, std::vector<Uint32>> afterDelay;
    std::vector<int> pollsPerTurn;
};

void PrintTo(const IdleCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<Uint32> Burst(int motions, bool quit) {
    std::vector<Uint32> events(motions, SDL_MOUSEMOTION);
    if (quit)
        events.push_back(SDL_QUIT);
    return events;
}

class IdleAfterDrawing : public Main, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(IdleAfterDrawing, DrawsEveryRowThenTakesAllPendingInputEachTurn) {
    const IdleCase& c = GetParam();
    for (Uint32 type : c.afterLastPresent)
        fake::PushEventAfterPresent(kPictureHeight, type);
    for (const auto& [delay, types] : c.afterDelay) {
        for (Uint32 type : types)
            fake::PushEventAfterDelay(delay, type);
    }
    const MainRun run = RunMain();
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(fake::Count("SDL_RenderPresent"), 720);
    EXPECT_EQ(fake::Count("SDL_UpdateTexture"), 720);
    EXPECT_EQ(fake::Count("SDL_RenderCopy"), 720);
    ExpectRowsDrawnThrough(kPictureHeight - 1);

    size_t last = run.calls.size();
    while (run.calls[last - 1] != "SDL_RenderPresent(renderer)")
        last--;
    const std::vector<std::string> idle(run.calls.begin() + last, run.calls.end() - 4);
    // The first poll after the last present belongs to row 719; then each turn polls, then pauses.
    std::vector<std::string> expected{"SDL_PollEvent(pointer)"};
    for (int polls : c.pollsPerTurn) {
        expected.insert(expected.end(), polls, "SDL_PollEvent(pointer)");
        expected.push_back("SDL_Delay(16)");
    }
    EXPECT_EQ(idle, expected);
    ExpectTeardownLast(run.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Main, IdleAfterDrawing,
    ::testing::Values(
        // The quit arrives during the second pause and is taken by the next turn's poll.
        IdleCase{"EmptyQueueOnePausePerTurn", {}, {{2, {SDL_QUIT}}}, {1, 1, 1}},
        // Row 719's poll takes one motion; the first turn takes the other 999 and the quit.
        IdleCase{"BurstAheadOfQuitAtTheEnd", Burst(1000, true), {}, {1000}},
        IdleCase{"BurstAheadOfQuitWhileIdle", {}, {{1, Burst(500, true)}}, {1, 501}},
        // The turn that empties a burst ends on the empty poll; quiet turns go on pausing.
        IdleCase{"BurstThenQuietThenQuit",
                 {},
                 {{1, Burst(200, false)}, {3, {SDL_QUIT}}},
                 {1, 201, 1, 1}}),
    [](const ::testing::TestParamInfo<IdleCase>& info) { return std::string(info.param.name); });

}  // namespace
