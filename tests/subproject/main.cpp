// Links the complex type from newton-fractal and checks one product: (1 + 2i)(3 - i) = 5 + 5i.
#include <cstdio>

#include "complex/CComplex.h"

int main() {
    const CComplex product = CComplex(1, 2) * CComplex(3, -1);
    std::printf("%g %g\n", product.re, product.im);
    return product.re == 5 && product.im == 5 ? 0 : 1;
}
