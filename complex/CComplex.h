#pragma once

// A complex number as a plain value: two public doubles, every operation a new value.
// Everything is inline and branch-free so that the per-pixel loop compiles to bare arithmetic.
// No operation checks its operands: infinities and NaN are carried on as IEEE arithmetic gives
// them.
class CComplex {
  public:
    double re;
    double im;

    constexpr explicit CComplex(double re = 0, double im = 0) : re(re), im(im) {}
    constexpr CComplex(const CComplex& other) = default;

    // Assignment yields no value, so assignments cannot be chained.
    constexpr void operator=(const CComplex& other) {
        re = other.re;
        im = other.im;
    }

    // Squared modulus; no square root is taken.
    constexpr double Norm() const { return re * re + im * im; }

    constexpr CComplex operator+(CComplex b) const { return CComplex(re + b.re, im + b.im); }
    constexpr CComplex operator-(CComplex b) const { return CComplex(re - b.re, im - b.im); }
    constexpr CComplex operator*(CComplex b) const {
        return CComplex(re * b.re - im * b.im, im * b.re + re * b.im);
    }
    // Multiplies by the conjugate of b and divides both parts by its norm: no scaling and no
    // reciprocal, so a zero denominator gives NaN in both parts.
    constexpr CComplex operator/(CComplex b) const {
        const double n = b.re * b.re + b.im * b.im;
        return CComplex((re * b.re + im * b.im) / n, (im * b.re - re * b.im) / n);
    }

    constexpr CComplex operator*(double x) const { return CComplex(re * x, im * x); }
    // Divides each part; multiplying by 1/x would round differently, e.g. for (3, 7) / 10.
    constexpr CComplex operator/(double x) const { return CComplex(re / x, im / x); }

    // Defined in ComplexFunctions.cpp, away from the per-pixel path.
    double Abs() const;
    float Arg() const;
    CComplex Conj() const;
};
