// Another program's window is open first, as on a user's desktop: the program's window comes
// beside or over it at its own size with its picture exact, and its close ends the program
// alone. On a tiling desktop its user may tile the window beside the other one and float it back:
// it is then at its own size again, the picture exact inside its frame and nothing of it outside.

#include <algorithm>
#include <iostream>
#include <sstream>
#include <vector>

#include "ProgramOnDesktop.h"
#include "fractal/Newton.h"
#include "harness/Clock.h"
#include "harness/Image.h"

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

// Reads the screen until the window at place shows the picture scaled to it, for a second at
// most (the program answers a change of size within a frame or two); the pixels that show none.
int DifferingAfterChange(CDesktop& desktop, const CWindowPlace& place, CImage& shot) {
    int wrong = 0;
    const double asked = Seconds();
    do {
        if (!desktop.Read(shot))
            return place.width * place.height;
        wrong = DifferingScaled(shot, place);
    } while (wrong != 0 && Seconds() - asked < Scaled(1.0));
    return wrong;
}

// Whether the row just below the window, or the column just right of it, shows the program's
// drawing: a window larger than it says, or a picture spilling out of its frame.
bool SpillsOut(const CImage& shot, const CWindowPlace& place) {
    const int below = place.top + place.height, right = place.left + place.width;
    if (below < shot.height && IsProgramDrawn(&shot.rgb[below * shot.width + place.left],
                                              std::min(place.width, shot.width - place.left)))
        return true;
    std::vector<uint32_t> column;
    for (int y = place.top; right < shot.width && y < below && y < shot.height; y++)
        column.push_back(shot.At(right, y));
    return !column.empty() && IsProgramDrawn(column.data(), static_cast<int>(column.size()));
}

using TiledBeside = Beside;

TEST_P(TiledBeside, ThenFloatedBackShowsTheExactPictureAtItsOwnSize) {
    CImage shot;
    ASSERT_TRUE(desktop->WaitComplete(shot, Scaled(kDrawTimeout)));
    CWindowPlace tiled, floated;
    // The tile's own picture is told, not checked: the tiled window's picture is On/Resized's,
    // and testing's sdl2-compat crops it to the tile (see the table of desktops).
    ASSERT_TRUE(desktop->Tile(true, tiled)) << "could not tile the window";
    const int wrongTiled = DifferingAfterChange(*desktop, tiled, shot);
    ASSERT_TRUE(desktop->Tile(false, floated)) << "could not float the window back";
    const int wrongFloated = DifferingAfterChange(*desktop, floated, shot);
    std::ostringstream seen;
    seen << GetParam() << ": tiled " << tiled.width << " x " << tiled.height << ", " << wrongTiled
         << " pixels differing; floated back " << floated.width << " x " << floated.height << ", "
         << wrongFloated << " differing\n";
    RecordSeen("float", seen.str());
    std::cout << "[ TILED    ] " << seen.str();
    EXPECT_EQ(floated.width, kPictureWidth);
    EXPECT_EQ(floated.height, kPictureHeight);
    EXPECT_EQ(wrongFloated, 0) << "pixels of the floated window that differ from the picture";
    EXPECT_FALSE(SpillsOut(shot, floated)) << "the picture shows outside the floated window";
    CloseAndExpectCleanEnd();
    EXPECT_TRUE(other.Running()) << "the close ended the other window's program too";
}

INSTANTIATE_TEST_SUITE_P(On, TiledBeside, ::testing::ValuesIn(DesktopsThatCan("tile")),
                         DesktopName);

}  // namespace
