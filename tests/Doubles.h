#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline uint64_t Bits(double value) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Equal to the bit, signs of zeros and infinities included; any NaN matches any NaN. Bits, not
// ==, so that a process that treats subnormals as zero cannot call them equal to 0.
inline ::testing::AssertionResult SameDouble(double expected, double actual) {
    if (std::isnan(expected) && std::isnan(actual))
        return ::testing::AssertionSuccess();
    if (Bits(expected) != Bits(actual)) {
        return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
    }
    return ::testing::AssertionSuccess();
}

// Within ulps units in the last place of expected (finite values of one sign).
inline ::testing::AssertionResult NearDouble(double expected, double actual, int64_t ulps) {
    int64_t a, b;
    memcpy(&a, &expected, sizeof a);
    memcpy(&b, &actual, sizeof b);
    const int64_t apart = a > b ? a - b : b - a;
    if (std::signbit(expected) == std::signbit(actual) && apart <= ulps) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "expected " << expected << " within " << ulps << " ulp, got " << actual;
}
