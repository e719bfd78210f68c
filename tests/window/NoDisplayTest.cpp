// Runs with no display to be had: a named driver that cannot start, and no display at all.

#include <unistd.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <ostream>

#include "ProgramOnDesktop.h"
#include "XvfbDesktop.h"

namespace {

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

// A named driver that cannot start fails in SDL_Init with every SDL: one line on standard output
// and status 1. The desktop's command line runs the program; no display server is started.
struct FailingCase {
    const char* desktop;
    const char* driver;
    const char* message;
    const char* lineEnd;  // Windows writes its text-mode line end, CR LF
};

void PrintTo(const FailingCase& c, std::ostream* os) {
    *os << c.desktop;
}

class FailingDriver : public ::testing::TestWithParam<FailingCase> {};

TEST_P(FailingDriver, FailsWithOneLineAndStatusOne) {
    const FailingCase& c = GetParam();
    const std::string unavailable = Unavailable(c.desktop);
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    const std::unique_ptr<CDesktop> desktop = MakeDesktop(c.desktop);
    CProcess process;
    ASSERT_TRUE(process.Start(desktop->Command(ProgramFor(c.desktop)),
                              ProgramEnv(*desktop, {{"DISPLAY", std::nullopt},
                                                    {"WAYLAND_DISPLAY", std::nullopt},
                                                    {"WINEDEBUG", std::string("-all")},
                                                    {"SDL_VIDEODRIVER", std::string(c.driver)}})));
    ASSERT_TRUE(process.Wait(Scaled(kShowTimeout)));
    EXPECT_EQ(process.ExitStatus(), 1);
    ExpectOneErrorLine(process.Output(), std::string("Error in ") + c.message + " : ", c.lineEnd);
}

// Named after the desktop, so that each desktop's ctest selects its own case.
INSTANTIATE_TEST_SUITE_P(On, FailingDriver,
                         ::testing::Values(FailingCase{"x11", "x11", "CSDL::Init", "\n"},
                                           FailingCase{"wine", "x11", "CSDL::Init", "\r\n"}),
                         [](const ::testing::TestParamInfo<FailingCase>& info) {
                             return std::string(info.param.desktop);
                         });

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
    ASSERT_TRUE(program.Start({ThisBuildsProgram()}, ProgramEnv(CXvfbDesktop(), env)));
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

}  // namespace
