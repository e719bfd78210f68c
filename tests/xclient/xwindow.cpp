// xwindow TITLE TIMEOUT ACTION...: drives a window on $DISPLAY as a user would.
//   wait        wait until the window shows a complete picture (its bottom row has no black)
//   save FILE   write the window's pixels to a PNG file and print its path
//   icon SIZE FILE  write a SIZE x SIZE PNG of the square of the window around its column 910
//               (where the three basins meet), scaled down by averaging, and print its path
//   close       send the close request (WM_DELETE_WINDOW)
// Exits 1 with a message on standard error when the window does not show or an action fails.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "XClient.h"
#include "harness/Png.h"

namespace {

// The square of image.height pixels centred on column centre (kept inside the image), scaled to
// size x size: each output pixel averages the source pixels whose centres fall within it.
CImage Icon(const CImage& image, int centre, int size) {
    const int side = image.height;
    int left = centre - side / 2;
    left = left < 0 ? 0 : (left + side > image.width ? image.width - side : left);
    CImage icon;
    icon.width = icon.height = size;
    icon.rgb.resize(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            long sum[3] = {0, 0, 0};
            long count = 0;
            for (int sy = y * side / size; sy < (y + 1) * side / size; sy++) {
                for (int sx = x * side / size; sx < (x + 1) * side / size; sx++) {
                    const uint32_t pixel = image.At(left + sx, sy);
                    sum[0] += (pixel >> 16) & 0xFF;
                    sum[1] += (pixel >> 8) & 0xFF;
                    sum[2] += pixel & 0xFF;
                    count++;
                }
            }
            icon.rgb[static_cast<size_t>(y) * size + x] =
                static_cast<uint32_t>(sum[0] / count) << 16 |
                static_cast<uint32_t>(sum[1] / count) << 8 | static_cast<uint32_t>(sum[2] / count);
        }
    }
    return icon;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s TITLE TIMEOUT_SECONDS wait|save FILE|icon SIZE FILE|close...\n",
                argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    const double timeout = atof(argv[2]);
    CXClient x;
    if (!x.IsOpen()) {
        fprintf(stderr, "xwindow: cannot open the display\n");
        return 1;
    }
    const Window window = x.WaitForDrawn(title, timeout);
    if (window == 0) {
        fprintf(stderr, "xwindow: no window titled \"%s\" drawn within %g s\n", title.c_str(),
                timeout);
        return 1;
    }
    CImage image;
    for (int i = 3; i < argc; i++) {
        const std::string action = argv[i];
        if (action == "wait") {
            if (!x.WaitComplete(window, image, timeout)) {
                fprintf(stderr, "xwindow: the picture was not complete within %g s\n", timeout);
                return 1;
            }
        } else if (action == "save" && i + 1 < argc) {
            const std::string path = argv[++i];
            if (!x.Read(window, image) || !SavePng(image, path)) {
                fprintf(stderr, "xwindow: cannot save the window to %s\n", path.c_str());
                return 1;
            }
            printf("%s\n", path.c_str());
        } else if (action == "icon" && i + 2 < argc) {
            const int size = atoi(argv[++i]);
            const std::string path = argv[++i];
            if (size < 1 || size > 720 || !x.Read(window, image) ||
                !SavePng(Icon(image, 910, size), path)) {
                fprintf(stderr, "xwindow: cannot save the icon to %s\n", path.c_str());
                return 1;
            }
            printf("%s\n", path.c_str());
        } else if (action == "close") {
            x.SendClose(window);
        } else {
            fprintf(stderr, "xwindow: unknown action %s\n", action.c_str());
            return 2;
        }
    }
    return 0;
}
