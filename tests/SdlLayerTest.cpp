// The SDL layer against the recording fake: which SDL calls each operation makes, with which
// arguments, and how a failing call ends the process.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ForkRun.h"
#include "fake/FakeSDL.h"
#include "sdl/CColor.h"
#include "sdl/CEvents.h"
#include "sdl/CSDL.h"
#include "sdl/CScreen.h"

namespace {

using Calls = std::vector<std::string>;

// A small screen keeps every pixel in view; its size shows up in the calls.
constexpr int kWidth = 4;
// Differs from kWidth on purpose of the checks: swapping width and height would change both the
// logged calls and the pixel indices.
constexpr int kHeight = 3;

// The 4 and 3 after the two positions are kWidth and kHeight written out as text, as they are in
// the expected calls of the table below. Changing either constant means changing these strings
// too.
const std::string kCreateWindow = "SDL_CreateWindow(\"test\", 536805376, 536805376, 4, 3, 4)";

// Leaves the screen without a pixel buffer, so Clear and Present act on the renderer alone.
void OpenDirect(CScreen& s) {
    s.Create("test", kWidth, kHeight);
}
// CreateBuffer has to come after Create, because its texture is made from the renderer and the
// size that Create stored.
void OpenBuffered(CScreen& s) {
    s.Create("test", kWidth, kHeight);
    s.CreateBuffer();
}

// Puts alpha in the top byte, then red, green and blue, the layout in which the tests compare
// uploaded pixels: CColor(200, 100, 50, 255) becomes 0xFFC86432. The casts come before the shifts
// because an alpha of 255 moved up 24 bits does not fit a signed 32-bit int.
uint32_t Packed(CColor c) {
    return static_cast<uint32_t>(c.a) << 24 | static_cast<uint32_t>(c.r) << 16 |
           static_cast<uint32_t>(c.g) << 8 | c.b;
}

// Gives every test a fresh screen and a reset fake. The fake's log is shared by the whole process,
// and several tests count or compare calls from its beginning, so they depend on that reset.
class SdlLayer : public ::testing::Test {
  protected:
    void SetUp() override { fake::Reset(); }
    // Frees a buffer that the test made but did not release through Destroy.
    void TearDown() override {
        // A logged SDL_Quit shows that Destroy has run, and the buffer must not be deleted a
        // second time then. Tests that work through ForkRun fill the child's copy of s, so here in
        // the parent pixels is still null.
        if (s.pixels != nullptr && fake::Count("SDL_Quit") == 0)
            delete[] s.pixels;
    }
    // The calls made since the last Mark.
    Calls Since() const { return Calls(fake::Calls().begin() + mark, fake::Calls().end()); }
    void Mark() { mark = fake::Calls().size(); }

    CScreen s;
    // An index rather than an iterator, because the log grows and may move its storage. At 0,
    // before any Mark, Since returns the whole log.
    size_t mark = 0;
};

// The calls made by open are left out of the comparison, as Mark comes between open and act. A
// case that tests opening itself therefore has an empty open and does the work in act.
struct CallCase {
    const char* name;
    std::function<void(CScreen&)> open;
    std::function<void(CScreen&)> act;
    Calls expected;
};

void PrintTo(const CallCase& c, std::ostream* os) {
    *os << c.name;
}

class ScreenCalls : public SdlLayer, public ::testing::WithParamInterface<CallCase> {};

TEST_P(ScreenCalls, MakesExactlyTheseSdlCalls) {
    const CallCase& c = GetParam();
    c.open(s);
    Mark();
    c.act(s);
    // Whole lists are compared, so an extra, missing or reordered call fails. The empty list of
    // ClearBuffered says that clearing a buffered screen touches memory only, with no SDL call
    // until Present.
    EXPECT_EQ(Since(), c.expected);
}

// The 16 in PresentBuffered is the pitch, the bytes in one row: 4 pixels of 4 bytes each.
INSTANTIATE_TEST_SUITE_P(
    Screen, ScreenCalls,
    ::testing::Values(
        CallCase{"Create",
                 [](CScreen&) {},
                 OpenDirect,
                 {"SDL_Init(32)", kCreateWindow, "SDL_SetWindowMinimumSize(window, 4, 3)",
                  "SDL_SetWindowMaximumSize(window, 4, 3)", "SDL_CreateRenderer(window, -1, 2)"}},
        CallCase{"CreateBuffer",
                 OpenDirect,
                 [](CScreen& s) { s.CreateBuffer(); },
                 {"SDL_CreateTexture(renderer, " + fake::kTextureFormat + ", 0, 4, 3)"}},
        CallCase{"ClearDirect",
                 OpenDirect,
                 [](CScreen& s) { s.Clear(CColor(10, 20, 30, 40)); },
                 {"SDL_SetRenderDrawColor(renderer, 10, 20, 30, 40)", "SDL_RenderClear(renderer)"}},
        CallCase{
            "ClearBuffered", OpenBuffered, [](CScreen& s) { s.Clear(CColor(10, 20, 30, 40)); }, {}},
        CallCase{"PresentDirect",
                 OpenDirect,
                 [](CScreen& s) { s.Present(); },
                 {"SDL_RenderPresent(renderer)"}},
        CallCase{"PresentBuffered",
                 OpenBuffered,
                 [](CScreen& s) { s.Present(); },
                 {"SDL_UpdateTexture(texture, null, pointer, 16)",
                  "SDL_RenderCopy(renderer, texture, null, null)", "SDL_RenderPresent(renderer)"}},
        CallCase{"DestroyDirect",
                 OpenDirect,
                 [](CScreen& s) { s.Destroy(); },
                 {"SDL_DestroyRenderer(renderer)", "SDL_DestroyWindow(window)", "SDL_Quit()"}},
        CallCase{"DestroyBuffered",
                 OpenBuffered,
                 [](CScreen& s) { s.Destroy(); },
                 {"SDL_DestroyTexture(texture)", "SDL_DestroyRenderer(renderer)",
                  "SDL_DestroyWindow(window)", "SDL_Quit()"}}),
    [](const ::testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

TEST_F(SdlLayer, CreateKeepsSizeAndHandles) {
    OpenBuffered(s);
    EXPECT_EQ(s.width, kWidth);
    EXPECT_EQ(s.height, kHeight);
    EXPECT_EQ(s.window, fake::Window());
    EXPECT_EQ(s.renderer, fake::Renderer());
    EXPECT_EQ(s.texture, fake::Texture());
    EXPECT_NE(s.pixels, nullptr);
}

// TearDown depends on this too: it would delete a pointer that was never set if a new screen did
// not start with null.
TEST_F(SdlLayer, NewScreenHasNoBuffer) {
    EXPECT_EQ(s.pixels, nullptr);
}

TEST_F(SdlLayer, NewBufferIsTransparentBlackUntilCleared) {
    OpenBuffered(s);
    for (int y = 0; y < kHeight; y++) {
        for (int x = 0; x < kWidth; x++) {
            EXPECT_EQ(Packed(s.GetPixel(x, y)), 0u) << x << "," << y;
        }
    }
    // Only alpha changes here, from 0 to 255, so the second loop tells a cleared buffer from one
    // that was merely zeroed.
    s.Clear(CColor(0, 0, 0, 255));
    for (int y = 0; y < kHeight; y++) {
        for (int x = 0; x < kWidth; x++) {
            EXPECT_EQ(Packed(s.GetPixel(x, y)), 0xFF000000u) << x << "," << y;
        }
    }
}

TEST_F(SdlLayer, PixelsAreRowMajorFromTopLeft) {
    OpenBuffered(s);
    // The red values 1, 2 and 3 identify the marks. With x + y * 4 they land at 0 + 4 = 4, 3 + 0 =
    // 3 and 3 + 8 = 11, the last pixel of the 12.
    const CColor marks[] = {CColor(1, 0, 0, 255), CColor(2, 0, 0, 255), CColor(3, 0, 0, 255)};
    s.SetPixel(0, 1, marks[0]);
    s.SetPixel(kWidth - 1, 0, marks[1]);
    s.SetPixel(kWidth - 1, kHeight - 1, marks[2]);
    EXPECT_EQ(s.Index(0, 1), kWidth);
    EXPECT_EQ(s.pixels[kWidth].r, 1);
    EXPECT_EQ(s.pixels[kWidth - 1].r, 2);
    EXPECT_EQ(s.pixels[kWidth * kHeight - 1].r, 3);
    EXPECT_EQ(s.GetPixel(0, 1).r, 1);
    // Counts the pixels still zero, which must be 9 of 12. A SetPixel that also wrote somewhere
    // else would pass the checks above but fail this one.
    int untouched = 0;
    for (int i = 0; i < kWidth * kHeight; i++) {
        untouched += Packed(s.pixels[i]) == 0;
    }
    EXPECT_EQ(untouched, kWidth * kHeight - 3);
}

TEST_F(SdlLayer, PresentUploadsTheWholeBuffer) {
    OpenBuffered(s);
    s.Clear(CColor(1, 2, 3, 255));
    s.SetPixel(2, 1, CColor(200, 100, 50, 255));
    s.Present();
    // The upload must read the screen's own buffer from its first pixel, not a copy or an offset
    // into it.
    EXPECT_EQ(fake::LastUploadPointer(), s.pixels);
    std::vector<uint32_t> expected(kWidth * kHeight, 0xFF010203u);
    // Pixel (2, 1) is at index 6, and 200, 100, 50 are C8, 64, 32 in hexadecimal.
    expected[1 * kWidth + 2] = 0xFFC86432u;
    EXPECT_EQ(fake::LastUpload(), expected);
}

// Polling: a queue before, how many polls, the quit flag after each one, and what is left.
struct PollCase {
    const char* name;
    std::vector<Uint32> queue;
    // Its length also sets how many times the test polls.
    std::vector<bool> quitAfterEachPoll;
    size_t left;
};

void PrintTo(const PollCase& c, std::ostream* os) {
    *os << c.name;
}

class Polling : public SdlLayer, public ::testing::WithParamInterface<PollCase> {};

TEST_P(Polling, TakesAtMostOneEventPerPoll) {
    const PollCase& c = GetParam();
    for (Uint32 type : c.queue)
        fake::PushEvent(type);
    CEvents e;
    EXPECT_FALSE(e.IsQuit());
    size_t taken = 0;
    for (size_t i = 0; i < c.quitAfterEachPoll.size(); i++) {
        // Poll's bool adds 1 for each event taken. QuitStaysSet polls four times on three events,
        // so the sum is 3 and the last poll, on an empty queue, must add nothing.
        taken += e.Poll();
        EXPECT_EQ(e.IsQuit(), c.quitAfterEachPoll[i]) << "after poll " << i + 1;
    }
    EXPECT_EQ(fake::QueuedEvents(), c.left);
    EXPECT_EQ(taken, c.queue.size() - c.left) << "Poll must tell when it took an event";
    // One SDL_PollEvent for each Poll, empty queue or not; a Poll that looped until the queue was
    // empty would fail here.
    EXPECT_EQ(fake::Count("SDL_PollEvent"), static_cast<int>(c.quitAfterEachPoll.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Events, Polling,
    ::testing::Values(
        PollCase{"EmptyQueueChangesNothing", {}, {false, false}, 0},
        PollCase{"Quit", {SDL_QUIT}, {true}, 0},
        PollCase{"OtherEventIsDropped", {SDL_MOUSEMOTION}, {false}, 0},
        PollCase{"QuitSecondNeedsSecondPoll", {SDL_MOUSEMOTION, SDL_QUIT}, {false, true}, 0},
        PollCase{"OnePollLeavesTheRest", {SDL_KEYDOWN, SDL_QUIT}, {false}, 1},
        PollCase{
            "QuitStaysSet", {SDL_QUIT, SDL_KEYDOWN, SDL_WINDOWEVENT}, {true, true, true, true}, 0}),
    [](const ::testing::TestParamInfo<PollCase>& info) { return std::string(info.param.name); });

// A repaint request (an expose, or a change of the window's size) is remembered until it is
// taken, once, however many came; other window events are not one.
TEST_F(SdlLayer, RepaintRequestIsTakenOnce) {
    const fake::Event exposed(SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED);
    for (fake::Event event :
         {fake::Event(SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN),
          fake::Event(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED), exposed, exposed,
          fake::Event(SDL_KEYDOWN), fake::Event(SDL_WINDOWEVENT, SDL_WINDOWEVENT_SIZE_CHANGED),
          fake::Event(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MOVED)})
        fake::PushEvent(event);
    CEvents e;
    std::vector<bool> taken;
    // The request is taken after every poll, so two exposes in a row give two separate trues. The
    // loop stops at the poll that finds the queue empty, which leaves one entry for each of the
    // seven events.
    while (e.Poll())
        taken.push_back(e.TakeExposed());
    EXPECT_EQ(taken, (std::vector<bool>{false, false, true, true, false, true, false}));

    // Now both exposes are polled before anything is taken: they merge into one request, and the
    // second take finds none.
    fake::PushEvent(exposed);
    fake::PushEvent(exposed);
    e.Poll();
    e.Poll();
    EXPECT_TRUE(e.TakeExposed());
    EXPECT_FALSE(e.TakeExposed());
    EXPECT_FALSE(e.IsQuit());
}

TEST_F(SdlLayer, DelayWaitsThroughSdl) {
    CEvents e;
    e.Delay(16);
    // The log holds nothing else, so constructing CEvents makes no SDL call either.
    EXPECT_EQ(fake::Calls(), Calls{"SDL_Delay(16)"});
}

// A checking call that fails: which fake function fails with which status, the operation that
// reaches it, and the name in the error line.
struct FailCase {
    const char* name;
    const char* function;
    // Rows with -1 and with 1 exist for the same function because any nonzero status must count as
    // a failure, not just a negative one. The rows with 0 are for functions that return a pointer.
    int status;
    std::function<void(CScreen&)> open;
    std::function<void(CScreen&)> act;
    // The wrapper's name as printed, not the name of the SDL function that failed.
    const char* method;
};

void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

class Failing : public SdlLayer, public ::testing::WithParamInterface<FailCase> {};

TEST_P(Failing, PrintsOneLineOnStdoutAndExitsWithStatusOne) {
    const FailCase& c = GetParam();
    // The body ends its process through exit, so it runs in a child; otherwise the test program
    // itself would stop here.
    const ForkResult run = ForkRun([&] {
        c.open(s);
        // Set after open, so that the preparation succeeds and the failure strikes in act.
        fake::Fail(c.function, c.status);
        c.act(s);
    });
    EXPECT_FALSE(run.returned);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, std::string("Error in ") + c.method + " : " + fake::kErrorText + "\n");
    // The failing call is the last one: nothing is released and SDL is not shut down.
    ASSERT_FALSE(run.calls.empty());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The added parenthesis keeps a longer function name with the same beginning from
    // matching.
    EXPECT_EQ(run.calls.back().rfind(std::string(c.function) + "(", 0), 0u) << run.calls.back();
}

const auto kNothing = [](CScreen&) {};
const auto kCreate = [](CScreen& s) { s.Create("test", kWidth, kHeight); };
const auto kCreateBuffer = [](CScreen& s) { s.CreateBuffer(); };
// Used with OpenDirect only: on a buffered screen Clear makes no SDL call, so the failure would
// never be reached.
const auto kClear = [](CScreen& s) { s.Clear(CColor(1, 2, 3, 4)); };
const auto kPresent = [](CScreen& s) { s.Present(); };

// Each row needs an open that lets act reach the failing function: UpdateTexture and RenderCopy
// are called only when a buffered screen is presented. SDL_RenderPresent and the window size
// setters have no rows because they return void in SDL2.
INSTANTIATE_TEST_SUITE_P(
    Facade, Failing,
    ::testing::Values(FailCase{"InitNegative", "SDL_Init", -1, kNothing, kCreate, "CSDL::Init"},
                      FailCase{"InitPositive", "SDL_Init", 1, kNothing, kCreate, "CSDL::Init"},
                      FailCase{"CreateWindow", "SDL_CreateWindow", 0, kNothing, kCreate,
                               "CSDL::CreateWindow"},
                      FailCase{"CreateRenderer", "SDL_CreateRenderer", 0, kNothing, kCreate,
                               "CSDL::CreateRenderer"},
                      FailCase{"CreateTexture", "SDL_CreateTexture", 0, OpenDirect, kCreateBuffer,
                               "CSDL::CreateTexture"},
                      FailCase{"SetRenderDrawColorNegative", "SDL_SetRenderDrawColor", -1,
                               OpenDirect, kClear, "CSDL::SetRenderDrawColor"},
                      FailCase{"SetRenderDrawColorPositive", "SDL_SetRenderDrawColor", 1,
                               OpenDirect, kClear, "CSDL::SetRenderDrawColor"},
                      FailCase{"RenderClearNegative", "SDL_RenderClear", -1, OpenDirect, kClear,
                               "CSDL::RenderClear"},
                      FailCase{"RenderClearPositive", "SDL_RenderClear", 1, OpenDirect, kClear,
                               "CSDL::RenderClear"},
                      FailCase{"UpdateTextureNegative", "SDL_UpdateTexture", -1, OpenBuffered,
                               kPresent, "CSDL::UpdateTexture"},
                      FailCase{"UpdateTexturePositive", "SDL_UpdateTexture", 1, OpenBuffered,
                               kPresent, "CSDL::UpdateTexture"},
                      FailCase{"RenderCopyNegative", "SDL_RenderCopy", -1, OpenBuffered, kPresent,
                               "CSDL::RenderCopy"},
                      FailCase{"RenderCopyPositive", "SDL_RenderCopy", 1, OpenBuffered, kPresent,
                               "CSDL::RenderCopy"}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

// A buffer that cannot be allocated, or whose size does not fit the machine's sizes, ends the run
// like a failing SDL call, not with an uncaught exception or a buffer smaller than the screen.
struct HugeCase {
    const char* name;
    int width;
    int height;
};

void PrintTo(const HugeCase& c, std::ostream* os) {
    *os << c.width << " x " << c.height;
}

class HugeBuffer : public SdlLayer, public ::testing::WithParamInterface<HugeCase> {};

TEST_P(HugeBuffer, IsReportedLikeAFailedCall) {
    const HugeCase& c = GetParam();
    // Sizes like these can go through Create because the fake stands in for SDL, which leaves the
    // buffer as the thing that fails.
    const ForkResult run = ForkRun([&] {
        s.Create("test", c.width, c.height);
        s.CreateBuffer();
    });
    EXPECT_FALSE(run.returned);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "Error in CScreen::CreateBuffer : Out of memory\n");
    ASSERT_FALSE(run.calls.empty());
    // The texture comes before the pixel allocation, so its creation is the last call logged, and
    // nothing is released after the failure.
    EXPECT_EQ(run.calls.back(), "SDL_CreateTexture(renderer, " + fake::kTextureFormat + ", 0, " +
                                    std::to_string(c.width) + ", " + std::to_string(c.height) +
                                    ")");
}

// In the last case a row is 2^29 pixels of 4 bytes, 2^31 bytes, one more than the largest 32-bit
// int. Its two rows need 4 GiB, which a 64-bit machine may well grant, so waiting for the
// allocation to fail is not enough there.
INSTANTIATE_TEST_SUITE_P(
    Screen, HugeBuffer,
    ::testing::Values(
        // 4 TiB; on 32 bits the pixel count wraps to 0.
        HugeCase{"PixelCountWrapsToZero", 1 << 20, 1 << 20},
        // 4 TiB; on 32 bits the pixel count wraps to 2^20, a buffer that would be allocated.
        HugeCase{"PixelCountWrapsToSmall", (1 << 20) + 1, 1 << 20},
        // A row of 2^31 bytes overflows SDL's int pitch; on 32 bits the byte count wraps to 0.
        HugeCase{"RowBytesOverflowThePitch", 1 << 29, 2}),
    [](const ::testing::TestParamInfo<HugeCase>& info) { return std::string(info.param.name); });

// The fork helper itself must tell a return from an exit, or the table above proves nothing.
TEST(ForkRunHelper, TellsReturnFromExit) {
    // The text may still sit in the stdio buffer when the body returns, so this also checks that
    // such output reaches the parent.
    const ForkResult returned = ForkRun([] { printf("hello\n"); });
    EXPECT_TRUE(returned.returned);
    EXPECT_EQ(returned.output, "hello\n");
    // 3 is neither the default status of -1 nor the 1 of the failure tests, so it must have come
    // from this exit.
    const ForkResult exited = ForkRun([] { exit(3); });
    EXPECT_FALSE(exited.returned);
    EXPECT_EQ(exited.status, 3);
}

}  // namespace
