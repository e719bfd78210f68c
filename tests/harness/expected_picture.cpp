// expected_picture FILE: writes the picture that the real-window and web tests expect (the
// committed docs/newton-fractal.png) to FILE as a binary PPM (P6), for tests written in other
// languages.
// expected_picture --computed FILE.png: writes the picture that the program's own iteration
// computes as a PNG; run on docs/newton-fractal.png, it changes the expected picture on purpose.

#include <cstdio>
#include <string>

#include "harness/ExpectedImage.h"
#include "harness/Png.h"

int main(int argc, char* argv[]) {
    if (argc == 3 && std::string(argv[1]) == "--computed")
        return SavePng(ComputedImage(), argv[2]) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.ppm | --computed FILE.png\n", argv[0]);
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
