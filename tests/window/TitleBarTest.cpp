// The window's title and size: the title bar that the desktop draws, with "Newton fractal" in it,
// and on X11 the window's own properties, its size fixed among them.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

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

// Pixels of a title drawn in the bar's middle, just above the picture (not in a panel further
// up): those that stand out from the bar's colour at the start of their row (bars may shade from
// top to bottom, never along a row).
int TitlePixels(const CImage& bar) {
    constexpr int kTitleRows = 24;
    int text = 0;
    for (int y = std::max(0, bar.height - kTitleRows); y < bar.height; y++) {
        const uint32_t fill = bar.At(bar.width / 3, y);
        for (int x = bar.width / 3; x < 2 * bar.width / 3; x++)
            text += ChannelDistance(bar.At(x, y), fill) > 96;
    }
    return text;
}

TEST_P(Framed, HasATitleBarWithItsTitle) {
    // A desktop may draw the bar a moment after the window (mutter 44 and later draw frames in a
    // client of their own): read it until its title shows, for up to two seconds.
    std::string title;
    CImage bar;
    const double end = Seconds() + Scaled(2);
    ASSERT_TRUE(desktop->ReadTitleBar(title, bar)) << "no title bar";
    while (TitlePixels(bar) <= 100 && Seconds() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(desktop->ReadTitleBar(title, bar)) << "no title bar";
    }
    EXPECT_EQ(title, "Newton fractal");
    EXPECT_GE(bar.width, kPictureWidth);
    EXPECT_GE(bar.height, 20) << "too low for a title bar";
    EXPECT_GT(TitlePixels(bar), 100) << "no title drawn in the middle of the bar";
    CloseAndExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(On, Framed, ::testing::ValuesIn(DesktopsThatCan("title")), DesktopName);

// Where the desktop draws no title bar, its window list still shows the title.
using Listed = ProgramOnDesktop;

TEST_P(Listed, WithItsTitle) {
    EXPECT_EQ(desktop->ListedTitle(), "Newton fractal");
    CloseAndExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(On, Listed, ::testing::ValuesIn(DesktopsThatCan("listed")), DesktopName);

class X11Properties : public ProgramOnDesktop {
  protected:
    CXvfbDesktop& X11() { return *static_cast<CXvfbDesktop*>(desktop); }
};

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

INSTANTIATE_TEST_SUITE_P(On, X11Properties, ::testing::ValuesIn(DesktopsThatCan("x11")),
                         DesktopName);

}  // namespace
