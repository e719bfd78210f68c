// What SDL gives a program on each desktop (sdl_probe asks as the program does), kept beside the
// build for scripts/test.sh to print, so that a log names the SDL, driver and renderer proven.

#include <fstream>
#include <iostream>

#include "ProgramOnDesktop.h"

namespace {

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
    RecordSeen("sdl", seen);
    std::cout << "[ SDL      ] " << seen;
}

INSTANTIATE_TEST_SUITE_P(On, SdlOnDesktop, ::testing::ValuesIn(DesktopsOfThisBuild()), DesktopName);

}  // namespace
