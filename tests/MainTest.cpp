// The program's own main, linked against the recording fake of SDL: when it draws, when it stops,
// and what it leaves on the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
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
    ASSERT_GE(run.calls.size(), 7u);
    EXPECT_EQ(
        std::vector<std::string>(run.calls.begin(), run.calls.begin() + 6),
        (std::vector<std::string>{
            "SDL_Init(32)",
            "SDL_CreateWindow(\"Newton fractal\", 536805376, 536805376, 1280, 720, 4)",
            "SDL_SetWindowMinimumSize(window, 1280, 720)",
            "SDL_SetWindowMaximumSize(window, 1280, 720)", "SDL_CreateRenderer(window, -1, 2)",
            "SDL_CreateTexture(renderer, " + fake::kTextureFormat + ", 0, 1280, 720)"}));
    EXPECT_EQ(run.calls[6], "SDL_UpdateTexture(texture, null, pointer, 5120)");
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

// Input after the drawing: events queued right after the n-th present and after the n-th 16 ms
// pause, how many polls each idle turn makes before its pause, and which turns (counted from 1)
// show the buffer again. A turn empties the queue, so a burst of input ahead of the close costs
// no pauses; an empty queue costs one pause a turn. A repaint request is answered once, in the
// turn that took it, unless the close came with it.
struct IdleCase {
    const char* name;
    std::map<int, std::vector<fake::Event>> afterPresent;
    std::map<int, std::vector<fake::Event>> afterDelay;
    std::vector<int> pollsPerTurn;
    std::set<int> repaintTurns = {};
};

void PrintTo(const IdleCase& c, std::ostream* os) {
    *os << c.name;
}

const fake::Event kExposed{SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED};

std::vector<fake::Event> Burst(int motions, bool quit) {
    std::vector<fake::Event> events(motions, SDL_MOUSEMOTION);
    if (quit)
        events.push_back(SDL_QUIT);
    return events;
}

class IdleAfterDrawing : public Main, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(IdleAfterDrawing, DrawsEveryRowThenTakesAllPendingInputEachTurn) {
    const IdleCase& c = GetParam();
    for (const auto& [present, queued] : c.afterPresent) {
        for (fake::Event event : queued)
            fake::PushEventAfterPresent(present, event);
    }
    for (const auto& [delay, queued] : c.afterDelay) {
        for (fake::Event event : queued)
            fake::PushEventAfterDelay(delay, event);
    }
    const MainRun run = RunMain();
    EXPECT_EQ(run.result, 0);
    const int presents = kPictureHeight + static_cast<int>(c.repaintTurns.size());
    // The walk over the calls below needs every present there.
    ASSERT_EQ(fake::Count("SDL_RenderPresent"), presents);
    EXPECT_EQ(fake::Count("SDL_UpdateTexture"), presents);
    EXPECT_EQ(fake::Count("SDL_RenderCopy"), presents);
    ExpectRowsDrawnThrough(kPictureHeight - 1);

    // The idle calls start after row 719's present, the 720th, and end before the teardown's
    // four calls.
    auto rowsEnd = run.calls.begin();
    for (int present = 0; present < kPictureHeight; present++)
        rowsEnd = std::find(rowsEnd, run.calls.end(), "SDL_RenderPresent(renderer)") + 1;
    ASSERT_GE(run.calls.end() - rowsEnd, 4);
    const std::vector<std::string> idle(rowsEnd, run.calls.end() - 4);
    // The first poll after the last present belongs to row 719; then each turn polls, shows the
    // buffer again if it was asked to, then pauses.
    std::vector<std::string> expected{"SDL_PollEvent(pointer)"};
    for (size_t turn = 1; turn <= c.pollsPerTurn.size(); turn++) {
        expected.insert(expected.end(), c.pollsPerTurn[turn - 1], "SDL_PollEvent(pointer)");
        if (c.repaintTurns.count(static_cast<int>(turn)) != 0) {
            expected.insert(expected.end(), {"SDL_UpdateTexture(texture, null, pointer, 5120)",
                                             "SDL_RenderCopy(renderer, texture, null, null)",
                                             "SDL_RenderPresent(renderer)"});
        }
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
        IdleCase{"BurstAheadOfQuitAtTheEnd", {{720, Burst(1000, true)}}, {}, {1000}},
        IdleCase{"BurstAheadOfQuitWhileIdle", {}, {{1, Burst(500, true)}}, {1, 501}},
        // The turn that empties a burst ends on the empty poll; quiet turns go on pausing.
        IdleCase{"BurstThenQuietThenQuit",
                 {},
                 {{1, Burst(200, false)}, {3, {SDL_QUIT}}},
                 {1, 201, 1, 1}},
        IdleCase{"ExposedWhileIdleShowsTheBufferOnce",
                 {},
                 {{1, {kExposed}}, {2, {SDL_QUIT}}},
                 {1, 2, 1},
                 {2}},
        IdleCase{"TwoExposedInOneTurnShowItOnce",
                 {},
                 {{1, {kExposed, SDL_MOUSEMOTION, kExposed}}, {2, {SDL_QUIT}}},
                 {1, 4, 1},
                 {2}},
        IdleCase{"ExposedInTwoTurnsShowItTwice",
                 {},
                 {{1, {kExposed}}, {2, {kExposed}}, {3, {SDL_QUIT}}},
                 {1, 2, 2, 1},
                 {2, 3}},
        // Taken by row 719's poll, after its present: the first turn shows the buffer.
        IdleCase{"ExposedWithTheLastRow", {{720, {kExposed}}}, {{1, {SDL_QUIT}}}, {1, 1}, {1}},
        // Taken while rows are drawn: the next row's present shows the whole buffer anyway.
        IdleCase{"ExposedWhileDrawingNeedsNoMore",
                 {{1, {kExposed}}, {400, {kExposed}}},
                 {{1, {SDL_QUIT}}},
                 {1, 1}},
        IdleCase{"ExposedThenQuitInOneTurnJustCloses", {}, {{1, {kExposed, SDL_QUIT}}}, {1, 2}},
        // A desktop that tiles the window, or a window placed beside it, changes its size after
        // the picture: it is shown again at the new size, as after an expose.
        IdleCase{"SizeChangedWhileIdleShowsTheBufferOnce",
                 {},
                 {{1,
                   {fake::Event(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESIZED),
                    fake::Event(SDL_WINDOWEVENT, SDL_WINDOWEVENT_SIZE_CHANGED)}},
                  {2, {SDL_QUIT}}},
                 {1, 3, 1},
                 {2}},
        IdleCase{"OtherWindowEventsShowNothing",
                 {},
                 {{1,
                   {fake::Event(SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN),
                    fake::Event(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MOVED),
                    fake::Event(SDL_WINDOWEVENT, SDL_WINDOWEVENT_ENTER),
                    fake::Event(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED),
                    fake::Event(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED)}},
                  {2, {SDL_QUIT}}},
                 {1, 6, 1}}),
    [](const ::testing::TestParamInfo<IdleCase>& info) { return std::string(info.param.name); });

}  // namespace
