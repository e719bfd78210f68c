// The real program on real desktops, driven and read back as a user and the desktop would: X11
// (Xvfb), Wayland (a headless sway) and, for the Windows build, Wine on an Xvfb. The same tests
// run on each; a few that need X11's own means run there only.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <tuple>

#include "ComputedPicture.h"
#include "Desktop.h"
#include "Process.h"
#include "X11Desktop.h"
#include "fractal/Newton.h"
#include "harness/ExpectedImage.h"

namespace {

// Native limits; Scaled() below stretches them for the slower builds.
constexpr double kShowTimeout = 30;   // start-up, Wine included
constexpr double kDrawTimeout = 120;  // a full drawing takes a few seconds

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

// Pixels of the image that differ from the computed picture.
int Differing(const CImage& image) {
    int wrong = 0;
    for (size_t i = 0; i < image.rgb.size(); i++)
        wrong += image.rgb[i] != Expected().rgb[i];
    return wrong;
}

// The sum of the differences of two colours' channels.
int ChannelDistance(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8)
        sum +=
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return sum;
}

// Desktops whose program is another build than this one: the variable that names it, and the
// command that builds and names it.
struct OtherBuild {
    const char* variable;
    const char* maker;
};
const std::map<std::string, OtherBuild> kOtherBuilds = {
    {"wine", {"NEWTON_WINDOWS_EXE", "bash scripts/windows.sh test"}},
    {"foreign", {"NEWTON_FOREIGN_PROGRAM", "bash scripts/cross.sh arm64 window"}}};

// The program that runs on a desktop: the Windows executable under Wine, another architecture's
// build under qemu-user, this build's own elsewhere.
std::string ProgramFor(const std::string& desktop) {
    const auto other = kOtherBuilds.find(desktop);
    if (other == kOtherBuilds.end())
        return NEWTON_FRACTAL_PATH;
    const char* path = getenv(other->second.variable);
    return path != nullptr ? path : "";
}

// Why the program cannot be tried on this desktop here (its program or a tool is missing), or "".
std::string Unavailable(const std::string& desktop) {
    const std::string program = ProgramFor(desktop);
    if (program.empty() || access(program.c_str(), R_OK) != 0) {
        const OtherBuild& other = kOtherBuilds.at(desktop);
        return std::string("no program for this desktop (") + other.variable + ": \"" + program +
               "\"; " + other.maker + " builds and names it)";
    }
    const std::string missing = MakeDesktop(desktop)->Missing();
    return missing.empty() ? "" : missing + " is not installed";
}

// A time limit of the real program, scaled by NEWTON_TIME_SCALE where the build is slower at
// start and exit than a user's (the sanitizer builds and programs under qemu-user set it); a
// limit stays tight everywhere else.
double Scaled(double seconds) {
    const char* scale = getenv("NEWTON_TIME_SCALE");
    return scale != nullptr && atof(scale) > 0 ? seconds * atof(scale) : seconds;
}

// How long a close may take to end the process: the program answers within a row (a few ms),
// but Wine's own shutdown of a Windows process takes about two seconds more.
double CloseSeconds(const std::string& desktop) {
    return Scaled(desktop == "wine" ? 5.0 : 1.0);
}

// The environment of the program under test on a desktop: for this build's own program, what
// sanitizer runs preload (see tests/CMakeLists.txt); nothing is preloaded into an emulator.
CProcess::Env ProgramEnv(const CDesktop& desktop, CProcess::Env env) {
    const char* preload = getenv("NEWTON_TEST_PRELOAD");
    if (preload != nullptr && !desktop.Emulated())
        env["LD_PRELOAD"] = preload;
    return env;
}

// Each desktop is started once per test process, when a test first needs it, and killed with it.
CDesktop* Started(const std::string& name) {
    static std::map<std::string, std::unique_ptr<CDesktop>> desktops;
    auto found = desktops.find(name);
    if (found == desktops.end()) {
        std::unique_ptr<CDesktop> desktop = MakeDesktop(name);
        if (desktop && !desktop->Start())
            desktop.reset();
        found = desktops.emplace(name, std::move(desktop)).first;
    }
    return found->second.get();
}

// A desktop's name as a test's: gtest takes no dashes.
std::string DesktopName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// The program started on a desktop, its window drawing.
class ProgramOnDesktop {
  protected:
    void Open(const std::string& name) {
        const std::string unavailable = Unavailable(name);
        if (!unavailable.empty())
            GTEST_SKIP() << unavailable;
        const std::string path = ProgramFor(name);
        desktop = Started(name);
        ASSERT_NE(desktop, nullptr) << "the " << name << " desktop did not start";
        ASSERT_TRUE(
            program.Start(desktop->Command(path), ProgramEnv(*desktop, desktop->Environment())));
        ASSERT_TRUE(desktop->WaitForDrawn(program, Scaled(kShowTimeout)))
            << "no window of the program drawing";
    }

    // Sends the close request and expects a clean end within timeoutSeconds.
    void CloseAndExpectCleanEnd(double timeoutSeconds) {
        desktop->Close();
        // From the moment the request is out: on Wayland, sending it runs swaymsg.
        const double sent = Seconds();
        ASSERT_TRUE(program.Wait(timeoutSeconds)) << "still running after the close request";
        EXPECT_LT(Seconds() - sent, timeoutSeconds);
        EXPECT_TRUE(program.Exited());
        EXPECT_EQ(program.ExitStatus(), 0);
        EXPECT_EQ(program.Output(), "");
    }

    CDesktop* desktop = nullptr;
    CProcess program;
};

class RealWindow : public ::testing::TestWithParam<std::string>, protected ProgramOnDesktop {
  protected:
    void SetUp() override { Open(GetParam()); }
};

TEST_P(RealWindow, FinishedPictureIsTheComputedOneAndCloseEndsTheRun) {
    CImage image;
    ASSERT_TRUE(desktop->WaitComplete(image, Scaled(kDrawTimeout)));
    ASSERT_EQ(image.width, kPictureWidth);
    ASSERT_EQ(image.height, kPictureHeight);
    std::array<long, 4> counts{};
    for (uint32_t pixel : image.rgb) {
        for (int c = 0; c < 4; c++)
            counts[c] += pixel == kRgb[c];
    }
    EXPECT_EQ(Differing(image), 0);
    EXPECT_EQ(counts, (std::array<long, 4>{226210, 347201, 348188, 1}));
    CloseAndExpectCleanEnd(CloseSeconds(GetParam()));
}

TEST_P(RealWindow, PictureGrowsFromTheTop) {
    CImage image;
    int partial = 0;
    int last = 0;
    const double end = Seconds() + Scaled(kDrawTimeout);
    while (last < kPictureHeight && Seconds() < end && desktop->Read(image)) {
        const int drawn = CheckGrowsFromTop(image);
        EXPECT_GE(drawn, last) << "rows disappeared";
        partial += drawn > 0 && drawn < kPictureHeight;
        last = drawn;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(last, kPictureHeight);
    EXPECT_GT(partial, 0) << "no readback caught the picture half drawn";
    CloseAndExpectCleanEnd(CloseSeconds(GetParam()));
}

TEST_P(RealWindow, CloseWhileDrawingStopsTheDrawing) {
    // The first rows are there; close while most of the picture is still to come.
    CImage image;
    ASSERT_TRUE(desktop->Read(image));
    ASSERT_TRUE(image.RowIsBlack(kPictureHeight - 1));
    desktop->Close();
    const double sent = Seconds();
    int drawn = 0;
    while (program.Running() && Seconds() - sent < Scaled(10) && desktop->Read(image)) {
        drawn = CheckGrowsFromTop(image);
        EXPECT_LT(drawn, kPictureHeight);
    }
    ASSERT_TRUE(program.Wait(Scaled(10)));
    // A full drawing takes seconds; a close ends it within a few rows.
    EXPECT_LT(Seconds() - sent, CloseSeconds(GetParam()));
    EXPECT_EQ(program.ExitStatus(), 0);
    EXPECT_EQ(program.Output(), "");
}

// Where the display keeps no copy of a covered window (X11 without a compositor), what another
// window covered is gone until the program shows its picture again; it must, although the
// drawing has ended. A compositor may keep a copy of the window, but must show it exact again.
class Uncovered : public RealWindow {};

// Takes the tests' covering window away when it goes, so that a failed read cannot leave it on
// the desktop for the tests that follow.
class CCover {
  public:
    explicit CCover(CDesktop& desktop) : desktop(desktop) {}
    ~CCover() { Remove(); }
    bool Lay(int x, int y, int width, int height) {
        laid = desktop.Cover(x, y, width, height);
        return laid;
    }
    void Remove() {
        if (laid)
            desktop.Uncover();
        laid = false;
    }

  private:
    CDesktop& desktop;
    bool laid = false;
};

TEST_P(Uncovered, FinishedPictureIsRepaintedAtOnce) {
    CImage image;
    ASSERT_TRUE(desktop->WaitComplete(image, Scaled(kDrawTimeout)));
    ASSERT_EQ(Differing(image), 0);
    CCover cover(*desktop);
    ASSERT_TRUE(cover.Lay(100, 150, 400, 300));
    ASSERT_TRUE(desktop->Read(image));
    // A compositor may show the cover or its own copy of the window in the read-back.
    if (!desktop->Composited()) {
        EXPECT_GT(Differing(image), 0) << "the covering window does not show in the read-back";
    }
    cover.Remove();
    const double uncovered = Seconds();
    int wrong = 0;
    do {
        ASSERT_TRUE(desktop->Read(image));
        wrong = Differing(image);
    } while (wrong != 0 && Seconds() - uncovered < Scaled(1.0));
    EXPECT_EQ(wrong, 0) << "pixels still wrong a second after the cover went";
    CloseAndExpectCleanEnd(CloseSeconds(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(X11, Uncovered, ::testing::Values("x11"), DesktopName);
INSTANTIATE_TEST_SUITE_P(Wine, Uncovered, ::testing::Values("wine"), DesktopName);
INSTANTIATE_TEST_SUITE_P(GnomeX11, Uncovered, ::testing::Values("gnome-x11"), DesktopName);
INSTANTIATE_TEST_SUITE_P(KdeX11, Uncovered, ::testing::Values("kde-x11"), DesktopName);

INSTANTIATE_TEST_SUITE_P(X11, RealWindow, ::testing::Values("x11"), DesktopName);
INSTANTIATE_TEST_SUITE_P(Wayland, RealWindow, ::testing::Values("wayland"), DesktopName);
INSTANTIATE_TEST_SUITE_P(Wine, RealWindow, ::testing::Values("wine"), DesktopName);
INSTANTIATE_TEST_SUITE_P(GnomeX11, RealWindow, ::testing::Values("gnome-x11"), DesktopName);
INSTANTIATE_TEST_SUITE_P(GnomeWayland, RealWindow,
                         ::testing::Values("gnome-wayland", "gnome-xwayland"), DesktopName);
INSTANTIATE_TEST_SUITE_P(KdeX11, RealWindow, ::testing::Values("kde-x11"), DesktopName);
INSTANTIATE_TEST_SUITE_P(KdeWayland, RealWindow, ::testing::Values("kde-wayland", "kde-xwayland"),
                         DesktopName);
// Another architecture's build (arm64) under qemu-user, on an Xvfb of the host's.
INSTANTIATE_TEST_SUITE_P(Foreign, RealWindow, ::testing::Values("foreign"), DesktopName);

// Where the desktop draws the window's title bar, it shows the program's title, drawn.
class Framed : public RealWindow {};

TEST_P(Framed, HasATitleBarWithItsTitle) {
    std::string title;
    CImage bar;
    ASSERT_TRUE(desktop->ReadTitleBar(title, bar)) << "no title bar";
    EXPECT_EQ(title, "Newton fractal");
    EXPECT_GE(bar.width, kPictureWidth);
    EXPECT_GE(bar.height, 20) << "too low for a title bar";
    // The title drawn in its middle, just above the picture (not in a panel further up): pixels
    // that stand out from the bar's colour at the start of their row (bars may shade from top
    // to bottom, never along a row).
    constexpr int kTitleRows = 24;
    int text = 0;
    for (int y = std::max(0, bar.height - kTitleRows); y < bar.height; y++) {
        const uint32_t fill = bar.At(bar.width / 3, y);
        for (int x = bar.width / 3; x < 2 * bar.width / 3; x++)
            text += ChannelDistance(bar.At(x, y), fill) > 96;
    }
    EXPECT_GT(text, 100) << "no title drawn in the middle of the bar";
    CloseAndExpectCleanEnd(CloseSeconds(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(GnomeX11, Framed, ::testing::Values("gnome-x11"), DesktopName);
INSTANTIATE_TEST_SUITE_P(GnomeWayland, Framed, ::testing::Values("gnome-wayland", "gnome-xwayland"),
                         DesktopName);
INSTANTIATE_TEST_SUITE_P(KdeX11, Framed, ::testing::Values("kde-x11"), DesktopName);
INSTANTIATE_TEST_SUITE_P(KdeWayland, Framed, ::testing::Values("kde-wayland", "kde-xwayland"),
                         DesktopName);

// SIGINT and SIGTERM become SDL's quit request on Linux desktops.
using SignalCase = std::tuple<std::string, int>;

class Signals : public ::testing::TestWithParam<SignalCase>, protected ProgramOnDesktop {
  protected:
    void SetUp() override { Open(std::get<0>(GetParam())); }
};

TEST_P(Signals, EndTheRunWithStatusZero) {
    program.Signal(std::get<1>(GetParam()));
    ASSERT_TRUE(program.Wait(5));
    EXPECT_TRUE(program.Exited());
    EXPECT_EQ(program.ExitStatus(), 0);
}

std::string SignalName(const ::testing::TestParamInfo<SignalCase>& info) {
    return std::get<0>(info.param) + (std::get<1>(info.param) == SIGINT ? "_SIGINT" : "_SIGTERM");
}

INSTANTIATE_TEST_SUITE_P(X11, Signals,
                         ::testing::Combine(::testing::Values("x11"),
                                            ::testing::Values(SIGINT, SIGTERM)),
                         SignalName);
INSTANTIATE_TEST_SUITE_P(Wayland, Signals,
                         ::testing::Combine(::testing::Values("wayland"),
                                            ::testing::Values(SIGINT, SIGTERM)),
                         SignalName);

// What only X11 shows the tests: the window's own properties, and real pointer motion.
class X11Window : public RealWindow {
  protected:
    CX11Desktop& X11() { return *static_cast<CX11Desktop*>(desktop); }
};

TEST_P(X11Window, HasTitleAndSize) {
    CXClient& x = X11().Client();
    EXPECT_EQ(x.Title(X11().ProgramWindow()), "Newton fractal");
    int width = 0, height = 0;
    ASSERT_TRUE(x.Size(X11().ProgramWindow(), width, height));
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    CloseAndExpectCleanEnd(Scaled(5.0));
}

TEST_P(X11Window, CloseAfterAFloodOfInputEndsTheIdleProgramAtOnce) {
    CImage image;
    ASSERT_TRUE(desktop->WaitComplete(image, Scaled(kDrawTimeout)));
    // A mouse moved over the window queues an event per move, ahead of the close request.
    CXClient& x = X11().Client();
    for (int i = 0; i < 1200; i++) {
        x.MovePointer(X11().ProgramWindow(), (i * 37) % kPictureWidth, (i * 11) % kPictureHeight);
        if (i % 4 == 0)
            x.SendKey(X11().ProgramWindow());
    }
    CloseAndExpectCleanEnd(Scaled(1.0));
}

INSTANTIATE_TEST_SUITE_P(X11, X11Window, ::testing::Values("x11"), DesktopName);

// Runs that fail at start-up: one line on standard output and status 1.
struct FailingCase {
    const char* name;
    const char* desktop;  // whose command line runs the program; no display server is started
    const char* driver;
    const char* message;
};

void PrintTo(const FailingCase& c, std::ostream* os) {
    *os << c.name;
}

// Expects out to be exactly one line, ended by end, that starts with prefix and goes on with
// SDL's error text.
void ExpectOneErrorLine(std::string out, const std::string& prefix, const std::string& end) {
    ASSERT_GE(out.size(), end.size()) << out;
    EXPECT_EQ(out.substr(out.size() - end.size()), end) << out;
    out.resize(out.size() - end.size());
    EXPECT_EQ(out.rfind(prefix, 0), 0u) << out;
    EXPECT_EQ(out.find('\n'), std::string::npos) << "not exactly one line: " << out;
    EXPECT_GT(out.size(), prefix.size()) << "no SDL error text";
}

class FailingDriver : public ::testing::TestWithParam<FailingCase> {};

TEST_P(FailingDriver, FailsWithOneLineAndStatusOne) {
    const FailingCase& c = GetParam();
    const std::string unavailable = Unavailable(c.desktop);
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    const std::string program = ProgramFor(c.desktop);
    const bool wine = std::string(c.desktop) == "wine";
    const std::unique_ptr<CDesktop> desktop = MakeDesktop(c.desktop);
    CProcess process;
    ASSERT_TRUE(process.Start(desktop->Command(program),
                              ProgramEnv(*desktop, {{"DISPLAY", std::nullopt},
                                                    {"WAYLAND_DISPLAY", std::nullopt},
                                                    {"WINEDEBUG", std::string("-all")},
                                                    {"SDL_VIDEODRIVER", std::string(c.driver)}})));
    ASSERT_TRUE(process.Wait(Scaled(kShowTimeout)));
    EXPECT_EQ(process.ExitStatus(), 1);
    // Windows writes its text-mode line end, CR LF.
    ExpectOneErrorLine(process.Output(), std::string("Error in ") + c.message + " : ",
                       wine ? "\r\n" : "\n");
}

std::string FailingName(const ::testing::TestParamInfo<FailingCase>& info) {
    return info.param.name;
}

// A named driver that cannot start fails in SDL_Init with every SDL.
INSTANTIATE_TEST_SUITE_P(Headless, FailingDriver,
                         ::testing::Values(FailingCase{"X11WithoutServer", "x11", "x11",
                                                       "CSDL::Init"}),
                         FailingName);
INSTANTIATE_TEST_SUITE_P(Wine, FailingDriver,
                         ::testing::Values(FailingCase{"X11DriverIsNotWindows", "wine", "x11",
                                                       "CSDL::Init"}),
                         FailingName);

// Where no visible window can be had, SDLs differ: classic SDL 2 falls back to its invisible
// offscreen driver when there is no display, and has no accelerated renderer for its dummy
// driver; SDL2 on SDL3 (sdl2-compat) has no offscreen fallback, and gives the dummy driver a
// software renderer. What holds for every SDL is the program's own contract: it either says
// so in one "Error in ..." line and exits with status 1, or it runs, unseen, until SIGTERM ends
// it with status 0.
struct NoWindowCase {
    const char* name;
    CProcess::Env env;
};

void PrintTo(const NoWindowCase& c, std::ostream* os) {
    *os << c.name;
}

class NoWindow : public ::testing::TestWithParam<NoWindowCase> {};

TEST_P(NoWindow, OneErrorLineOrARunThatSigtermEnds) {
    // A session folder with no compositor's socket in it: no display, and nothing for libwayland
    // to complain about on standard error.
    char runtimeDir[] = "/tmp/newton-no-window-XXXXXX";
    ASSERT_NE(mkdtemp(runtimeDir), nullptr);
    CProcess::Env env{{"DISPLAY", std::nullopt},
                      {"WAYLAND_DISPLAY", std::nullopt},
                      {"SDL_VIDEODRIVER", std::nullopt},
                      {"XDG_RUNTIME_DIR", std::string(runtimeDir)}};
    for (const auto& [name, value] : GetParam().env)
        env[name] = value;
    CProcess program;
    ASSERT_TRUE(program.Start({NEWTON_FRACTAL_PATH}, ProgramEnv(CX11Desktop(), env)));
    // SDL gives up within a second where it does; otherwise the program is drawing unseen.
    const bool ended = program.Wait(5);
    rmdir(runtimeDir);
    if (ended) {
        EXPECT_EQ(program.ExitStatus(), 1);
        ExpectOneErrorLine(program.Output(), "Error in CSDL::", "\n");
        std::cout << "[ SDL      ] ended by itself: " << program.Output();
        return;
    }
    program.Signal(SIGTERM);
    ASSERT_TRUE(program.Wait(10));
    EXPECT_TRUE(program.Exited());
    EXPECT_EQ(program.ExitStatus(), 0);
    EXPECT_EQ(program.Output(), "");
    std::cout << "[ SDL      ] ran unseen until SIGTERM, which ended it with status 0\n";
}

INSTANTIATE_TEST_SUITE_P(
    Headless, NoWindow,
    ::testing::Values(NoWindowCase{"NoDisplayNoDriver", {}},
                      NoWindowCase{"DummyDriver", {{"SDL_VIDEODRIVER", std::string("dummy")}}}),
    [](const ::testing::TestParamInfo<NoWindowCase>& info) {
        return std::string(info.param.name);
    });

// What SDL gives a program on each desktop (sdl_probe asks as the program does), kept beside the
// build for scripts/test.sh to print, so that a log names the SDL, driver and renderer proven.
class SdlOnDesktop : public ::testing::TestWithParam<std::string> {};

TEST_P(SdlOnDesktop, IsNamedInTheLog) {
    const std::string unavailable = Unavailable(GetParam());
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    CDesktop* desktop = Started(GetParam());
    ASSERT_NE(desktop, nullptr) << "the " << GetParam() << " desktop did not start";
    CProcess probe;
    ASSERT_TRUE(probe.Start({NEWTON_SDL_PROBE_PATH}, desktop->Environment()));
    ASSERT_TRUE(probe.Wait(kShowTimeout));
    EXPECT_EQ(probe.ExitStatus(), 0) << probe.Output();
    const std::string seen = GetParam() + ": " + probe.Output();
    EXPECT_NE(seen.find(", renderer "), std::string::npos) << seen;
    std::ofstream(std::string(NEWTON_SDL_SEEN_DIR) + "/sdl-seen-" + GetParam() + ".txt") << seen;
    std::cout << "[ SDL      ] " << seen;
}

INSTANTIATE_TEST_SUITE_P(X11, SdlOnDesktop, ::testing::Values("x11"), DesktopName);
INSTANTIATE_TEST_SUITE_P(Wayland, SdlOnDesktop, ::testing::Values("wayland"), DesktopName);
INSTANTIATE_TEST_SUITE_P(GnomeX11, SdlOnDesktop, ::testing::Values("gnome-x11"), DesktopName);
INSTANTIATE_TEST_SUITE_P(GnomeWayland, SdlOnDesktop,
                         ::testing::Values("gnome-wayland", "gnome-xwayland"), DesktopName);
INSTANTIATE_TEST_SUITE_P(KdeX11, SdlOnDesktop, ::testing::Values("kde-x11"), DesktopName);
INSTANTIATE_TEST_SUITE_P(KdeWayland, SdlOnDesktop, ::testing::Values("kde-wayland", "kde-xwayland"),
                         DesktopName);

}  // namespace
