// The Newton iteration, pixel by pixel and over the whole picture, computed off-screen through
// the same functions the program draws with.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ComputedPicture.h"
#include "fractal/Newton.h"

namespace {

// The numbers are the indices PixelIndex returns: 0 to 2 for the roots, in the order SetRoots
// gives them, and 3 for no root. The tests below also use them as array indices.
enum Color { kRed = 0, kGreen = 1, kBlue = 2, kBlack = 3 };

TEST(Polynomial, FAndDFAtKnownPoints) {
    const CComplex i(0, 1);
    EXPECT_EQ(F(i).re, -1);  // i^3 - 1 = -1 - i
    EXPECT_EQ(F(i).im, -1);
    EXPECT_EQ(DF(i).re, -3);  // 3 i^2 = -3
    EXPECT_EQ(DF(i).im, 0);
    EXPECT_EQ(F(CComplex(2, 0)).re, 7);
    EXPECT_EQ(DF(CComplex(2, 0)).re, 12);
}

// One pixel is 1/360 in both directions. Column 1270 is 630 to the right of column 640, so its
// real part is -0.75 + 630/360 = 1, and row 0 gives -360/360 = -1. Points whose fraction is not
// exact are compared with EXPECT_DOUBLE_EQ, which allows a few units in the last place.
TEST(StartingPoint, MapsTheViewWithRowsGrowingDownwards) {
    const CComplex center = StartingPoint(640, 360);
    EXPECT_EQ(center.re, -0.75);
    EXPECT_EQ(center.im, 0);
    const CComplex topLeft = StartingPoint(0, 0);
    EXPECT_DOUBLE_EQ(topLeft.re, -2.5277777777777777);
    EXPECT_EQ(topLeft.im, -1);
    EXPECT_DOUBLE_EQ(StartingPoint(1279, 0).re, 1.025);
    EXPECT_DOUBLE_EQ(StartingPoint(0, 719).im, 0.9972222222222222);
    EXPECT_EQ(StartingPoint(1270, 360).re, 1);
}

struct PixelCase {
    int column;
    int row;
    int color;
    int steps;
};

void PrintTo(const PixelCase& c, std::ostream* os) {
    *os << "(" << c.column << ", " << c.row << ")";
}

class Pixel : public ::testing::TestWithParam<PixelCase> {};

// steps starts at -1, a count that no case expects, so a PixelIndex that failed to write it would
// be noticed.
TEST_P(Pixel, ReachesItsRootInSoManySteps) {
    const PixelCase& c = GetParam();
    CComplex roots[3];
    SetRoots(roots);
    int steps = -1;
    EXPECT_EQ(PixelIndex(c.column, c.row, roots, steps), c.color);
    EXPECT_EQ(steps, c.steps);
}

INSTANTIATE_TEST_SUITE_P(
    Newton, Pixel,
    ::testing::Values(PixelCase{0, 0, kBlue, 6},          // top-left corner
                      PixelCase{1279, 0, kRed, 6},        // top-right corner
                      PixelCase{0, 719, kGreen, 6},       // bottom-left corner
                      PixelCase{1279, 719, kRed, 6},      // bottom-right corner
                      PixelCase{640, 360, kRed, 13},      // exactly -0.75
                      PixelCase{640, 0, kBlue, 3},        // -0.75 - i
                      PixelCase{1270, 360, kRed, 1},      // on the root 1: the start is not tested
                      PixelCase{730, 672, kGreen, 1},     // within the tolerance of root 1
                      PixelCase{730, 48, kBlue, 1},       // within the tolerance of root 2
                      PixelCase{910, 360, kBlack, 100}),  // 0: the first step gives NaN
    [](const ::testing::TestParamInfo<PixelCase>& info) {
        // GoogleTest allows only letters, digits and underscores here, so the form that PrintTo
        // writes, with brackets and a comma, cannot serve as the name.
        return std::to_string(info.param.column) + "_" + std::to_string(info.param.row);
    });

// At 0, F is -1 and DF is 0, and a division by complex zero gives NaN in both parts. NaN is never
// close to a root, so the iteration uses up all its steps.
TEST(Newton, ZeroDerivativeGivesNaNAndNoRoot) {
    CComplex roots[3];
    SetRoots(roots);
    int steps = 0;
    EXPECT_EQ(NewtonIndex(CComplex(0, 0), roots, steps), kBlack);
    EXPECT_EQ(steps, kMaxSteps);
}

// Tests over the whole picture.
class Picture : public ::testing::Test {
  protected:
    static std::array<long, 4> CountRow(int row) {
        std::array<long, 4> counts{};
        for (int column = 0; column < kPictureWidth; column++) {
            counts[Computed().ColorAt(column, row)]++;
        }
        return counts;
    }
};

// The four counts add up to 1280 * 720 = 921600. Blue leads green by 987, which comes from row 0
// alone: 1101 - 114 = 987. The other rows balance out by the mirror symmetry tested below.
TEST_F(Picture, CountsEveryColourAndStep) {
    std::array<long, 4> counts{};
    long total = 0;
    for (size_t i = 0; i < Computed().color.size(); i++) {
        counts[Computed().color[i]]++;
        total += Computed().steps[i];
    }
    EXPECT_EQ(counts, (std::array<long, 4>{226210, 347201, 348188, 1}));
    EXPECT_EQ(total, 6125265);
}

// The mirror of row 0 would be row 720, just outside the picture, so the symmetry test cannot
// cover this row.
TEST_F(Picture, TopRowHasItsOwnCounts) {
    EXPECT_EQ(CountRow(0), (std::array<long, 4>{65, 114, 1101, 0}));
}

TEST_F(Picture, RealAxisIsRedButForZero) {
    EXPECT_EQ(CountRow(360), (std::array<long, 4>{1279, 0, 0, 1}));
    EXPECT_EQ(Computed().ColorAt(910, 360), kBlack);
}

TEST_F(Picture, RowsMirrorAcrossTheRealAxis) {
    // Conjugate starting points have conjugate iterates, so they reach conjugate roots: green and
    // blue change places, while red, on the real axis, and black stay.
    const int swapped[] = {kRed, kBlue, kGreen, kBlack};
    int broken = 0;
    // Row 1 pairs with row 719. Starting at 0 would read past the last row.
    for (int row = 1; row < kCenterRow; row++) {
        for (int column = 0; column < kPictureWidth; column++) {
            const int mirror = kPictureHeight - row;
            broken +=
                Computed().ColorAt(column, mirror) != swapped[Computed().ColorAt(column, row)];
            broken += Computed().StepsAt(column, mirror) != Computed().StepsAt(column, row);
        }
    }
    EXPECT_EQ(broken, 0);
}

}  // namespace
