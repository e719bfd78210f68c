// Another program's window is open first, as on a user's desktop: the program's window comes
// beside or over it at its own size with its picture exact, and its close ends the program
// alone.

#include "ProgramOnDesktop.h"
#include "fractal/Newton.h"

namespace {

class Beside : public ProgramOnDesktop {
  protected:
    void SetUp() override {
        StartDesktop();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(other.Start(desktop->Command(NEWTON_OTHER_WINDOW_PATH),
                                ProgramEnv(*desktop, desktop->Environment())));
        ASSERT_EQ(other.ReadLine(Scaled(kShowTimeout)), "shown") << "no other window shown";
        StartProgram();
    }

    CProcess other;
};

TEST_P(Beside, AnotherWindowTheProgramShowsExactAndClosesAlone) {
    CImage image;
    ASSERT_TRUE(desktop->WaitComplete(image, Scaled(kDrawTimeout)));
    EXPECT_EQ(image.width, kPictureWidth);
    EXPECT_EQ(image.height, kPictureHeight);
    EXPECT_EQ(Differing(image), 0);
    CloseAndExpectCleanEnd();
    EXPECT_TRUE(other.Running()) << "the close ended the other window's program too";
}

INSTANTIATE_TEST_SUITE_P(On, Beside, ::testing::ValuesIn(DesktopsThatCan("beside")), DesktopName);

}  // namespace
