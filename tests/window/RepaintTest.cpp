// A window of the tests' own laid over the finished picture and taken away: what the screen
// shows must be the cover while it lies there, and the exact picture again at once after it
// went, although the drawing has ended. Where the display keeps no copy of a covered window (X11
// without a compositor) that takes the program's repaint; under a compositor, the screen is read,
// never the window's own pixels, which no cover reaches.

#include "ProgramOnDesktop.h"
#include "harness/Clock.h"

namespace {

using Uncovered = ProgramOnDesktop;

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
    // A compositor may show the cover a frame later.
    int wrong = 0;
    const double laid = Seconds();
    do {
        ASSERT_TRUE(desktop->Read(image));
        wrong = Differing(image);
    } while (wrong == 0 && Seconds() - laid < Scaled(1.0));
    EXPECT_GT(wrong, 0) << "the covering window does not show in the read-back";
    cover.Remove();
    const double uncovered = Seconds();
    do {
        ASSERT_TRUE(desktop->Read(image));
        wrong = Differing(image);
    } while (wrong != 0 && Seconds() - uncovered < Scaled(1.0));
    EXPECT_EQ(wrong, 0) << "pixels still wrong a second after the cover went";
    CloseAndExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(On, Uncovered, ::testing::ValuesIn(DesktopsThatCan("cover")), DesktopName);

}  // namespace
