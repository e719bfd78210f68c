// Links the complex type from newton-fractal, in a project whose own flags ask for -ffast-math,
// and checks that the arithmetic is still IEEE's: a product, a NaN that compares unequal to
// itself, and a subnormal that is not flushed to zero. The operands are read at run time, so
// that neither the compiler nor a flush-to-zero start-up file can hide a change.
#include <cmath>
#include <cstdio>

#include "complex/CComplex.h"

int main() {
    volatile double nan = std::nan("");
    volatile double tiny = 0x1p-1060;
    const CComplex product = CComplex(1, 2) * CComplex(3, -1);
    const CComplex spread = CComplex(nan, 0) * CComplex(1, 0);
    // Stored before it is compared, so that the comparison cannot be rewritten around it.
    volatile double halved = (CComplex(tiny, 0) * 0.5).re;
    const bool productOk = product.re == 5 && product.im == 5;
    const bool nanOk = spread.re != spread.re;
    const bool subnormalOk = halved > 0;
    std::printf("product %g %g, NaN %s, subnormal %s\n", product.re, product.im,
                nanOk ? "kept" : "lost", subnormalOk ? "kept" : "flushed");
    return productOk && nanOk && subnormalOk ? 0 : 1;
}
