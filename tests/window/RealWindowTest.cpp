// The real program in a real X server (Xvfb with GLX, so that Mesa gives SDL an accelerated
// OpenGL renderer), driven and read back as a user and a window manager would.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "ComputedPicture.h"
#include "Process.h"
#include "fractal/Newton.h"
#include "xclient/XClient.h"

namespace {

const char* const kTitle = "Newton fractal";
constexpr double kShowTimeout = 30;   // start-up, sanitizers included
constexpr double kDrawTimeout = 120;  // a full drawing takes a few seconds
const uint32_t kRgb[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000};

double Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The picture the program's own iteration computes, as the X server shows it.
const CImage& Expected() {
    static const CImage image = [] {
        CImage expected;
        expected.width = kPictureWidth;
        expected.height = kPictureHeight;
        for (int color : Computed().color)
            expected.rgb.push_back(kRgb[color]);
        return expected;
    }();
    return image;
}

// The number of rows drawn so far; fails the test if a black row lies between drawn ones or a
// drawn row differs from the computed picture.
int CheckGrowsFromTop(const CImage& image) {
    int drawn = 0;
    while (drawn < image.height && !image.RowIsBlack(drawn))
        drawn++;
    for (int row = drawn; row < image.height; row++) {
        EXPECT_TRUE(image.RowIsBlack(row)) << "row " << row << " drawn below black row " << drawn;
    }
    int wrong = 0;
    for (int row = 0; row < drawn; row++) {
        for (int column = 0; column < image.width; column++) {
            wrong += image.At(column, row) != Expected().At(column, row);
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels differ in the " << drawn << " drawn rows";
    return drawn;
}

// Extra environment for the program under test, for sanitizer runs (see tests/CMakeLists.txt).
CProcess::Env ProgramEnv(CProcess::Env env) {
    if (const char* preload = getenv("NEWTON_TEST_PRELOAD"))
        env["LD_PRELOAD"] = preload;
    // Only what a test names: no Wayland and no driver from the caller's environment.
    env.emplace("WAYLAND_DISPLAY", std::nullopt);
    env.emplace("SDL_VIDEODRIVER", std::nullopt);
    return env;
}

class RealWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        xvfb = new CProcess;
        // -displayfd picks a free display number and tells it on standard output. -noreset keeps
        // the server from resetting, and refusing connections, whenever its last client leaves.
        ASSERT_TRUE(xvfb->Start({"Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24",
                                 "-nolisten", "tcp", "-noreset", "+extension", "GLX"}));
        const std::optional<std::string> number = xvfb->ReadLine(kShowTimeout);
        ASSERT_TRUE(number) << "Xvfb did not start";
        display = ":" + *number;
    }
    static void TearDownTestSuite() {
        delete xvfb;
        xvfb = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(xvfb, nullptr);
        x = std::make_unique<CXClient>(display);
        ASSERT_TRUE(x->IsOpen());
        ASSERT_TRUE(program.Start({NEWTON_FRACTAL_PATH}, ProgramEnv({{"DISPLAY", display}})));
        window = x->WaitForDrawn(kTitle, kShowTimeout);
        ASSERT_NE(window, 0u) << "no window titled " << kTitle << " drawing";
    }

    // Sends the close request and expects a clean end within timeoutSeconds.
    void CloseAndExpectCleanEnd(double timeoutSeconds) {
        const double sent = Seconds();
        x->SendClose(window);
        ASSERT_TRUE(program.Wait(timeoutSeconds)) << "still running after the close request";
        EXPECT_LT(Seconds() - sent, timeoutSeconds);
        EXPECT_TRUE(program.Exited());
        EXPECT_EQ(program.ExitStatus(), 0);
        EXPECT_EQ(program.Output(), "");
    }

    static CProcess* xvfb;
    static std::string display;
    std::unique_ptr<CXClient> x;
    CProcess program;
    Window window = 0;
};

CProcess* RealWindow::xvfb = nullptr;
std::string RealWindow::display;

TEST_F(RealWindow, HasTitleAndSize) {
    EXPECT_EQ(x->Title(window), kTitle);
    int width = 0, height = 0;
    ASSERT_TRUE(x->Size(window, width, height));
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
}

TEST_F(RealWindow, FinishedPictureIsTheComputedOneAndClosesWithinASecond) {
    CImage image;
    ASSERT_TRUE(x->WaitComplete(window, image, kDrawTimeout));
    ASSERT_EQ(image.width, kPictureWidth);
    ASSERT_EQ(image.height, kPictureHeight);
    int wrong = 0;
    std::array<long, 4> counts{};
    for (size_t i = 0; i < image.rgb.size(); i++) {
        wrong += image.rgb[i] != Expected().rgb[i];
        for (int c = 0; c < 4; c++)
            counts[c] += image.rgb[i] == kRgb[c];
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(counts, (std::array<long, 4>{226210, 347201, 348188, 1}));
    CloseAndExpectCleanEnd(1.0);
}

TEST_F(RealWindow, PictureGrowsFromTheTop) {
    CImage image;
    int partial = 0;
    int last = 0;
    while (last < kPictureHeight && x->Read(window, image)) {
        const int drawn = CheckGrowsFromTop(image);
        EXPECT_GE(drawn, last) << "rows disappeared";
        partial += drawn > 0 && drawn < kPictureHeight;
        last = drawn;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(last, kPictureHeight);
    EXPECT_GT(partial, 0) << "no readback caught the picture half drawn";
    CloseAndExpectCleanEnd(1.0);
}

TEST_F(RealWindow, CloseWhileDrawingStopsTheDrawing) {
    // The first rows are there; close while most of the picture is still to come.
    CImage image;
    ASSERT_TRUE(x->Read(window, image));
    ASSERT_TRUE(image.RowIsBlack(kPictureHeight - 1));
    const double sent = Seconds();
    x->SendClose(window);
    int drawn = 0;
    while (program.Running() && x->Read(window, image)) {
        drawn = CheckGrowsFromTop(image);
        EXPECT_LT(drawn, kPictureHeight);
    }
    ASSERT_TRUE(program.Wait(5));
    // A full drawing takes seconds; a close ends it within a few rows.
    EXPECT_LT(Seconds() - sent, 1.0);
    EXPECT_EQ(program.ExitStatus(), 0);
    EXPECT_EQ(program.Output(), "");
}

class Signals : public RealWindow, public ::testing::WithParamInterface<int> {};

TEST_P(Signals, EndTheRunWithStatusZero) {
    program.Signal(GetParam());
    ASSERT_TRUE(program.Wait(5));
    EXPECT_TRUE(program.Exited());
    EXPECT_EQ(program.ExitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(RealWindow, Signals, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

TEST_F(RealWindow, CloseAfterAFloodOfInputEndsTheIdleProgramAtOnce) {
    CImage image;
    ASSERT_TRUE(x->WaitComplete(window, image, kDrawTimeout));
    // A mouse moved over the window queues an event per move, ahead of the close request.
    for (int i = 0; i < 1200; i++) {
        x->MovePointer(window, (i * 37) % kPictureWidth, (i * 11) % kPictureHeight);
        if (i % 4 == 0)
            x->SendKey(window);
    }
    CloseAndExpectCleanEnd(1.0);
}

// Runs without any X server.
struct HeadlessCase {
    const char* name;
    const char* driver;
    const char* message;
};

void PrintTo(const HeadlessCase& c, std::ostream* os) {
    *os << c.name;
}

class NoDisplay : public ::testing::TestWithParam<HeadlessCase> {};

TEST_P(NoDisplay, FailsWithOneLineAndStatusOne) {
    const HeadlessCase& c = GetParam();
    CProcess program;
    ASSERT_TRUE(program.Start(
        {NEWTON_FRACTAL_PATH},
        ProgramEnv({{"DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::string(c.driver)}})));
    ASSERT_TRUE(program.Wait(kShowTimeout));
    EXPECT_EQ(program.ExitStatus(), 1);
    const std::string& out = program.Output();
    EXPECT_EQ(out.rfind(std::string("Error in ") + c.message + " : ", 0), 0u) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "not exactly one line: " << out;
    EXPECT_GT(out.size(), std::string("Error in ").size() + strlen(c.message) + 4)
        << "no SDL error text";
}

INSTANTIATE_TEST_SUITE_P(Headless, NoDisplay,
                         ::testing::Values(HeadlessCase{"X11WithoutServer", "x11", "CSDL::Init"},
                                           HeadlessCase{"DummyDriver", "dummy",
                                                        "CSDL::CreateRenderer"}),
                         [](const ::testing::TestParamInfo<HeadlessCase>& info) {
                             return std::string(info.param.name);
                         });

// With no display and no driver named, SDL falls back to its invisible offscreen driver: the
// program draws to nowhere and idles, and SIGTERM must still end it cleanly.
TEST(Headless, OffscreenFallbackEndsOnSigterm) {
    CProcess program;
    ASSERT_TRUE(
        program.Start({NEWTON_FRACTAL_PATH},
                      ProgramEnv({{"DISPLAY", std::nullopt}, {"XDG_RUNTIME_DIR", std::nullopt}})));
    EXPECT_FALSE(program.Wait(3)) << "ended by itself: " << program.Output();
    program.Signal(SIGTERM);
    ASSERT_TRUE(program.Wait(10));
    EXPECT_TRUE(program.Exited());
    EXPECT_EQ(program.ExitStatus(), 0);
}

}  // namespace
