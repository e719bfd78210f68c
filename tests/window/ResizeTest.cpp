// A desktop that gives the program's window another size once the picture is complete (a tiling
// desktop, a window opened beside it, the user) must get the whole picture at once, as SDL
// scales it to the window: not the old picture cropped, stretched or spilling out of its frame.
// Back at its own size, the exact picture.

#include <iostream>
#include <utility>

#include "ProgramOnDesktop.h"
#include "fractal/Newton.h"
#include "harness/Clock.h"

namespace {

using Resized = ProgramOnDesktop;

// Gives the window its own size back when it goes, so that a failed check cannot leave the
// desktop's layout changed for the tests that follow.
class COwnSizeAfter {
  public:
    explicit COwnSizeAfter(CDesktop& desktop) : desktop(desktop) {}
    ~COwnSizeAfter() {
        CWindowPlace place;
        desktop.Resize(kPictureWidth, kPictureHeight, place);
    }

  private:
    CDesktop& desktop;
};

TEST_P(Resized, ShowsTheWholePictureAtEachSize) {
    CImage image;
    ASSERT_TRUE(desktop->WaitComplete(image, Scaled(kDrawTimeout)));
    ASSERT_EQ(Differing(image), 0);
    COwnSizeAfter ownSize(*desktop);
    const std::pair<int, int> sizes[] = {{640, 360}, {1000, 500}, {kPictureWidth, kPictureHeight}};
    for (const auto& [width, height] : sizes) {
        CWindowPlace place;
        ASSERT_TRUE(desktop->Resize(width, height, place)) << "could not ask for " << width;
        std::cout << "[ RESIZED  ] asked for " << width << " x " << height << ", given "
                  << place.width << " x " << place.height << " at (" << place.left << ", "
                  << place.top << ")\n";
        // The desktop shows the new size once the program has answered it, a frame or two.
        int wrong = 0;
        const double asked = Seconds();
        do {
            ASSERT_TRUE(desktop->Read(image));
            wrong = DifferingScaled(image, place);
        } while (wrong != 0 && Seconds() - asked < Scaled(1.0));
        EXPECT_EQ(wrong, 0) << "pixels of the " << place.width << " x " << place.height
                            << " window show no part of the picture scaled to it, a second after "
                               "the change";
    }
    CloseAndExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(On, Resized, ::testing::ValuesIn(DesktopsThatCan("resize")), DesktopName);

}  // namespace
