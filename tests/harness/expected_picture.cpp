// expected_picture FILE: writes the picture that the program's own iteration computes, as a
// desktop shows it, to FILE as a binary PPM (P6), for tests written in other languages.

#include <cstdio>

#include "harness/ExpectedImage.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr)
        return 1;
    const CImage& image = Expected();
    std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
    for (uint32_t pixel : image.rgb) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                      static_cast<unsigned char>(pixel >> 8),
                                      static_cast<unsigned char>(pixel)};
        std::fwrite(rgb, 1, 3, file);
    }
    return std::fclose(file) == 0 ? 0 : 1;
}
