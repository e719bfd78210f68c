#include "complex/ComplexFunctions.h"

#include <cmath>

// Square root of the norm, not hypot: a NaN part wins over an infinite one.
double CComplex::Abs() const {
    return std::sqrt(Norm());
}

float CComplex::Arg() const {
    return static_cast<float>(std::atan2(im, re));
}

CComplex CComplex::Conj() const {
    return CComplex(re, -im);
}

// Each part is one product of two library results; overflow and NaN pass through untouched.
CComplex Sin(CComplex z) {
    const double s = std::sin(z.re);
    const double re = std::cosh(z.im) * s;
    const double c = std::cos(z.re);
    const double im = std::sinh(z.im) * c;
    return CComplex(re, im);
}

CComplex Cos(CComplex z) {
    const double c = std::cos(z.re);
    const double re = std::cosh(z.im) * c;
    const double s = std::sin(z.re);
    const double im = -(std::sinh(z.im) * s);
    return CComplex(re, im);
}
