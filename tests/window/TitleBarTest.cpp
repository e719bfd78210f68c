// The window's title and size: the title bar that the desktop draws, with "Newton fractal" in it,
// and on X11 the window's own properties, its size fixed among them.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramOnDesktop.h"
#include "XvfbDesktop.h"
#include "harness/Clock.h"
#include "harness/ExpectedImage.h"

namespace {

// The sum of the differences of two colours' channels.
int ChannelDistance(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8)
        sum +=
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return sum;
}

using Framed = ProgramOnDesktop;

// The pixels of a title drawn in the bar, just above the picture (not in a panel further up):
// those that stand out from the bar's colour in their row (bars may shade from top to bottom,
// never along a row), read away from the title. Row-major over a third of the lowest rows: the
// middle one, its colour at its start, or the first (past the bar's border) where the desktop
// draws the title at the left, its colour at its end.
std::vector<bool> TitleMask(const CImage& bar, bool atLeft) {
    constexpr int kTitleRows = 24;
    const int from = atLeft ? 2 : bar.width / 3;
    const int to = atLeft ? bar.width / 3 : 2 * bar.width / 3;
    std::vector<bool> text;
    for (int y = std::max(0, bar.height - kTitleRows); y < bar.height; y++) {
        const uint32_t fill = bar.At(atLeft ? to - 1 : from, y);
        for (int x = from; x < to; x++)
            text.push_back(ChannelDistance(bar.At(x, y), fill) > 96);
    }
    return text;
}

int TitlePixels(const CImage& bar, bool atLeft) {
    const std::vector<bool> text = TitleMask(bar, atLeft);
    return static_cast<int>(std::count(text.begin(), text.end(), true));
}

// The pixels that are title in one bar and not in the other: all of them when their title rows
// differ in size. The title's shape, not its colours: a desktop may draw a bar as active or not.
// Only the rows just above the picture count: where the bar is all the screen above the window,
// its height is where the desktop placed the window.
int TitleDifference(const CImage& a, const CImage& b, bool atLeft) {
    const std::vector<bool> one = TitleMask(a, atLeft), other = TitleMask(b, atLeft);
    if (a.width != b.width || one.size() != other.size())
        return static_cast<int>(std::max(one.size(), other.size()));
    int differ = 0;
    for (size_t i = 0; i < one.size(); i++)
        differ += one[i] != other[i];
    return differ;
}

// Reads the title bar of the window that the desktop has just shown, once its title is drawn: a
// desktop may draw the bar a moment after the window (mutter 44 and later draw frames in a client
// of their own), so for up to two seconds.
void ReadDrawnBar(CDesktop& desktop, std::string& title, CImage& bar) {
    const double end = Seconds() + Scaled(2);
    ASSERT_TRUE(desktop.ReadTitleBar(title, bar)) << "no title bar";
    while (TitlePixels(bar, desktop.TitleAtLeft()) <= 100 && Seconds() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(desktop.ReadTitleBar(title, bar)) << "no title bar";
    }
}

// The bar that the desktop draws for a window of the tests' own with the program's picture,
// titled title, alone on the desktop as the program's was.
void ReadBarOfTitled(CDesktop& desktop, const std::string& title, CImage& bar) {
    // The desktop looks for the program's title again, whatever way this ends.
    struct LookingFor {
        CDesktop& desktop;
        ~LookingFor() { desktop.LookFor("Newton fractal"); }
    } lookingFor{desktop};
    desktop.LookFor(title);
    std::vector<std::string> command = desktop.Command(NEWTON_TITLED_PICTURE_PATH);
    command.push_back(title);
    CProcess titled;
    ASSERT_TRUE(titled.Start(command, ProgramEnv(desktop, desktop.Environment())));
    ASSERT_TRUE(desktop.WaitForDrawn(titled, Scaled(kShowTimeout))) << "no window titled " << title;
    std::string listed;
    ReadDrawnBar(desktop, listed, bar);
}

TEST_P(Framed, HasATitleBarWithItsTitle) {
    std::string title;
    CImage bar;
    ReadDrawnBar(*desktop, title, bar);
    EXPECT_EQ(title, "Newton fractal");
    EXPECT_GE(bar.width, kPictureWidth);
    // i3's, with the 8-point font of Debian's configuration, is the lowest: 18 rows.
    EXPECT_GE(bar.height, 16) << "too low for a title bar";
    const bool atLeft = desktop->TitleAtLeft();
    EXPECT_GT(TitlePixels(bar, atLeft), 100) << "no title drawn in the bar";
    CloseAndExpectCleanEnd();
    // The bar itself shows the title: its title's shape is that of a bar that the desktop draws
    // for a window of the tests' own titled as the program is, and not that of one titled
    // "Newton Fractal". Antialiased edges may differ where one bar is drawn active and the other
    // not (GNOME Shell on Wayland gave the tests' window no focus): 117 pixels there against 808
    // between the titles with GNOME 43, 134 against 498 with GNOME 50; drawn alike elsewhere, 0
    // against 268 to 340.
    CImage same, other;
    ASSERT_NO_FATAL_FAILURE(ReadBarOfTitled(*desktop, "Newton fractal", same));
    ASSERT_NO_FATAL_FAILURE(ReadBarOfTitled(*desktop, "Newton Fractal", other));
    const int sameDifference = TitleDifference(bar, same, atLeft);
    const int otherDifference = TitleDifference(bar, other, atLeft);
    std::cout << "[ TITLE    ] the bar's title differs from a bar titled \"Newton fractal\" in "
              << sameDifference << " pixels, from one titled \"Newton Fractal\" in "
              << otherDifference << "\n";
    EXPECT_LT(2 * sameDifference, otherDifference)
        << "the bar does not show the title \"Newton fractal\"";
}

INSTANTIATE_TEST_SUITE_P(On, Framed, ::testing::ValuesIn(DesktopsThatCan("title")), DesktopName);

// Where the desktop draws no title bar, its window list still shows the title.
using Listed = ProgramOnDesktop;

TEST_P(Listed, WithItsTitle) {
    EXPECT_EQ(desktop->ListedTitleWithin(Scaled(kShowTimeout)), "Newton fractal");
    CloseAndExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(On, Listed, ::testing::ValuesIn(DesktopsThatCan("listed")), DesktopName);

using X11Properties = ProgramOnOwnXServer;

TEST_P(X11Properties, HasTitleAndAFixedSize) {
    CXClient& x = X11().Client();
    EXPECT_EQ(x.Title(X11().ProgramWindow()), "Newton fractal");
    int width = 0, height = 0;
    ASSERT_TRUE(x.Size(X11().ProgramWindow(), width, height));
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    // A window the user can resize would show the picture stretched or cropped: it asks every
    // window manager to keep it at its size.
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    ASSERT_TRUE(x.SizeLimits(X11().ProgramWindow(), minWidth, minHeight, maxWidth, maxHeight))
        << "no size hints";
    EXPECT_EQ(minWidth, 1280);
    EXPECT_EQ(minHeight, 720);
    EXPECT_EQ(maxWidth, 1280);
    EXPECT_EQ(maxHeight, 720);
    CloseAndExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(On, X11Properties, ::testing::ValuesIn(NativeX11Desktops()), DesktopName);

// The window's size as the desktop itself tells it: a window a row taller than the picture would
// show a stray row or a stretched picture, and where the desktop floats it over a screen of the
// picture's size the read-back shows the picture's rows alone. The program goes idle once the
// picture is complete, which shows where the window cannot be read back too.
using Sized = ProgramOnDesktop;

TEST_P(Sized, AsThePictureOnceComplete) {
    // A size told of a window whose program has gone would be the desktop's leftover.
    ASSERT_GE(WaitUntilIdle(program, Scaled(kDrawTimeout)), 0) << "the program ended by itself";
    int width = 0, height = 0;
    ASSERT_TRUE(desktop->WindowSize(width, height)) << "the desktop told no size of the window";
    EXPECT_EQ(width, kPictureWidth);
    EXPECT_EQ(height, kPictureHeight);
    CloseAndExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(On, Sized, ::testing::ValuesIn(DesktopsThatCan("size")), DesktopName);

}  // namespace
