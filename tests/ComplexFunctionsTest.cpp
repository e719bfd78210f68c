// Modulus, argument, conjugate, sine and cosine, including the special values that pass through
// them unchanged. Values that come from the C library are checked within 2 units in the last
// place of the correctly rounded result, the accuracy glibc gives these functions.

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "Doubles.h"
#include "complex/ComplexFunctions.h"

namespace {

// The double nearest pi (M_PI is not standard C++, and MinGW's strict C++17 has none).
constexpr double kPi = 3.141592653589793;

struct AbsCase {
    double re, im, abs;
};

TEST(Abs, IsTheSquareRootOfTheNormAndNaNWinsOverInfinity) {
    const AbsCase cases[] = {{3, 4, 5},       {-3, 4, 5},         {3, -4, 5},
                             {-3, -4, 5},     {0, 0, 0},          {-kInf, 2, kInf},
                             {2, kInf, kInf}, {kInf, kNaN, kNaN}, {kNaN, -kInf, kNaN}};
    for (const AbsCase& c : cases) {
        EXPECT_TRUE(SameDouble(c.abs, CComplex(c.re, c.im).Abs())) << c.re << ", " << c.im;
    }
}

struct ArgCase {
    double re, im;
    double angle;  // the float result, written as the double it equals
};

TEST(Arg, IsTheAngleRoundedToFloat) {
    static_assert(std::is_same_v<decltype(CComplex().Arg()), float>);
    const ArgCase cases[] = {
        {1, 0, 0},
        {0, 1, 1.5707963705062866},       // the float nearest pi/2
        {-1, 0, 3.1415927410125732},      // the float nearest pi, above pi
        {-1, -0.0, -3.1415927410125732},  // a negative zero imaginary part: the negative angle
        {1, 1, 0.7853981852531433},       // the float nearest pi/4
        {0, 0, 0},
    };
    for (const ArgCase& c : cases) {
        EXPECT_TRUE(SameDouble(c.angle, CComplex(c.re, c.im).Arg())) << c.re << ", " << c.im;
    }
    EXPECT_GT(CComplex(-1, 0).Arg(), kPi);
}

TEST(Conj, FlipsTheSignOfTheImaginaryPartZeroIncluded) {
    const CComplex a(1, -2);
    const CComplex conj = a.Conj();
    EXPECT_TRUE(SameDouble(1, conj.re));
    EXPECT_TRUE(SameDouble(2, conj.im));
    EXPECT_TRUE(SameDouble(-2, a.im)) << "the operand changed";
    EXPECT_TRUE(SameDouble(-0.0, CComplex(3, 0).Conj().im));
    EXPECT_TRUE(SameDouble(0.0, CComplex(3, -0.0).Conj().im));
}

// Expected parts: exact where the result is exact or special, else within 2 ulp.
struct TrigCase {
    const char* name;
    double re, im;
    double sinRe, sinIm, cosRe, cosIm;
};

void PrintTo(const TrigCase& c, std::ostream* os) {
    *os << c.name;
}

::testing::AssertionResult Part(double expected, double actual) {
    if (expected == 0)
        return actual == 0 ? ::testing::AssertionSuccess()
                           : ::testing::AssertionFailure() << "got " << actual;
    if (!std::isfinite(expected))
        return SameDouble(expected, actual);
    return NearDouble(expected, actual, 2);
}

class SinCos : public ::testing::TestWithParam<TrigCase> {};

TEST_P(SinCos, FollowTheProductFormulas) {
    const TrigCase& c = GetParam();
    const CComplex z(c.re, c.im);
    const CComplex s = Sin(z);
    const CComplex co = Cos(z);
    EXPECT_TRUE(Part(c.sinRe, s.re)) << "Sin real part";
    EXPECT_TRUE(Part(c.sinIm, s.im)) << "Sin imaginary part";
    EXPECT_TRUE(Part(c.cosRe, co.re)) << "Cos real part";
    EXPECT_TRUE(Part(c.cosIm, co.im)) << "Cos imaginary part";
    EXPECT_TRUE(SameDouble(c.re, z.re));
    EXPECT_TRUE(SameDouble(c.im, z.im));
}

INSTANTIATE_TEST_SUITE_P(
    Complex, SinCos,
    ::testing::Values(TrigCase{"Zero", 0, 0, 0, 0, 1, 0},
                      TrigCase{"I", 0, 1, 0, 1.1752011936438014, 1.5430806348152437, 0},
                      TrigCase{"OnePlusI", 1, 1, 1.2984575814159773, 0.6349639147847361,
                               0.8337300251311491, -0.9888977057628651},
                      // cosh and sinh overflow; sin 0 times infinity is NaN.
                      TrigCase{"Overflow", 0, 1000, kNaN, kInf, kInf, kNaN}),
    [](const ::testing::TestParamInfo<TrigCase>& info) { return std::string(info.param.name); });

TEST(SinCos, ZeroPartsAreExactZeros) {
    EXPECT_TRUE(SameDouble(0.0, Sin(CComplex(0, 0)).re));
    EXPECT_TRUE(SameDouble(0.0, Sin(CComplex(0, 0)).im));
    EXPECT_TRUE(SameDouble(1.0, Cos(CComplex(0, 0)).re));
}

}  // namespace
