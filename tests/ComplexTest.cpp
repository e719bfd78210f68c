// Complex arithmetic: every operation against exact or nearest-double results, including the
// NaN and infinities that division by zero gives.

#include <gtest/gtest.h>

#include <functional>

#include "Doubles.h"
#include "complex/CComplex.h"

namespace {

// The operation is held as a callable, so it runs inside the test body, when the case is tested
// and not when the table is built. re and im are the parts it must give.
struct ArithmeticCase {
    const char* name;
    std::function<CComplex()> compute;
    double re;
    double im;
};

void PrintTo(const ArithmeticCase& c, std::ostream* os) {
    *os << c.name;
}

class Arithmetic : public ::testing::TestWithParam<ArithmeticCase> {};

// Parts are compared by their bits, so a result of -0.0 fails where the table says 0, which ==
// would let through. A NaN in the table accepts any NaN.
TEST_P(Arithmetic, GivesTheNearestDoubles) {
    const ArithmeticCase& c = GetParam();
    const CComplex z = c.compute();
    EXPECT_TRUE(SameDouble(c.re, z.re)) << "real part";
    EXPECT_TRUE(SameDouble(c.im, z.im)) << "imaginary part";
}

// Expected values follow the textbook formulas. For the product, 1*3 - 2*4 = -5 and 1*4 + 2*3 =
// 10. For QuotientThirds, (2+3i)(5-7i) = 31 + i, divided by 5*5 + 7*7 = 74.
INSTANTIATE_TEST_SUITE_P(
    Complex, Arithmetic,
    ::testing::Values(
        ArithmeticCase{"Default", [] { return CComplex(); }, 0, 0},
        ArithmeticCase{"OneDouble", [] { return CComplex(2.5); }, 2.5, 0},
        ArithmeticCase{"Sum", [] { return CComplex(1, 2) + CComplex(3, 4); }, 4, 6},
        ArithmeticCase{"Difference", [] { return CComplex(1, 2) - CComplex(3, 4); }, -2, -2},
        ArithmeticCase{"Product", [] { return CComplex(1, 2) * CComplex(3, 4); }, -5, 10},
        ArithmeticCase{"ISquared", [] { return CComplex(0, 1) * CComplex(0, 1); }, -1, 0},
        ArithmeticCase{"Square", [] { return CComplex(3, 4) * CComplex(3, 4); }, -7, 24},
        ArithmeticCase{"Quotient", [] { return CComplex(1, 2) / CComplex(3, 4); }, 11.0 / 25,
                       2.0 / 25},
        ArithmeticCase{"QuotientThirds", [] { return CComplex(2, 3) / CComplex(5, 7); }, 31.0 / 74,
                       1.0 / 74},
        ArithmeticCase{"ProductWithReal", [] { return CComplex(1, 2) * 2.5; }, 2.5, 5},
        // Dividing, not multiplying by 0.1, which would give 0.30000000000000004.
        ArithmeticCase{"QuotientByReal", [] { return CComplex(3, 7) / 10; }, 0.3, 0.7},
        ArithmeticCase{"ByComplexZero", [] { return CComplex(1, 2) / CComplex(0, 0); }, kNaN, kNaN},
        ArithmeticCase{"ZeroByComplexZero", [] { return CComplex(0, 0) / CComplex(0, 0); }, kNaN,
                       kNaN},
        ArithmeticCase{"ByRealZero", [] { return CComplex(2, -3) / 0.0; }, kInf, -kInf},
        ArithmeticCase{"ZeroPartByRealZero", [] { return CComplex(0, 1) / 0.0; }, kNaN, kInf},
        ArithmeticCase{"NaNSpreads", [] { return CComplex(kNaN, 0) * CComplex(1, 0); }, kNaN, kNaN},
        ArithmeticCase{"OverflowIsInfinite", [] { return CComplex(1e200, 0) * CComplex(1e200, 0); },
                       kInf, 0},
        // Read at run time, so that a process flushing subnormals to zero (as one linked with
        // -ffast-math does) shows here.
        ArithmeticCase{"SubnormalsKept",
                       [] {
                           // 2^-1060 is already subnormal, being below the smallest normal double,
                           // 2^-1022. Half of it, 2^-1061, is still above the smallest subnormal,
                           // 2^-1074, so the expected result is exact.
                           volatile double tiny = 0x1p-1060;
                           return CComplex(tiny, -tiny) * 0.5;
                       },
                       0x1p-1061, -0x1p-1061}),
    [](const ::testing::TestParamInfo<ArithmeticCase>& info) {
        return std::string(info.param.name);
    });

// No square root is taken: 3*3 + 4*4 = 25, where the modulus would be 5.
TEST(Complex, NormIsTheSquaredModulus) {
    EXPECT_EQ(CComplex(3, 4).Norm(), 25);
    EXPECT_EQ(CComplex().Norm(), 0);
    EXPECT_EQ(CComplex(-3, -4).Norm(), 25);
}

TEST(Complex, OperationsLeaveTheirOperandsAlone) {
    // Neither is const, so an operator that wrote into an operand would compile and show here.
    CComplex a(1, 2);
    CComplex b(3, 4);
    // The array runs each operator before the checks below. In b * b both operands are the same
    // object, so writing into either one would change b.
    const CComplex results[] = {a + b, a - b, a * b, a / b, a * 2.0, a / 2.0, b * b};
    (void)results;
    EXPECT_EQ(a.re, 1);
    EXPECT_EQ(a.im, 2);
    EXPECT_EQ(b.re, 3);
    EXPECT_EQ(b.im, 4);
}

// The two parts differ in size and sign, so a copy that dropped, swapped or repeated one would
// fail.
TEST(Complex, CopyAndAssignmentTakeBothParts) {
    const CComplex a(1.5, -2.5);
    const CComplex copy(a);
    CComplex assigned;
    assigned = a;
    EXPECT_EQ(copy.re, 1.5);
    EXPECT_EQ(copy.im, -2.5);
    EXPECT_EQ(assigned.re, 1.5);
    EXPECT_EQ(assigned.im, -2.5);
}

}  // namespace
