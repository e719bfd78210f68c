/*
 * Judges pixels read back from a screen by exact colour, reduces an enlarged shot to one pixel a
 * block, and polls a reader until the picture is finished. Black is both a colour of the picture
 * and what an undrawn row looks like, so the row checks treat it apart from the other colours.
 */
#include "harness/Image.h"

#include <algorithm>
#include <iterator>

#include "harness/Clock.h"
#include "harness/ExpectedImage.h"

bool CImage::RowIsBlack(int y) const {
    for (int x = 0; x < width; x++) {
        if (At(x, y) != 0)
            return false;
    }
    return true;
}

bool CImage::HasBlack(int y) const {
    for (int x = 0; x < width; x++) {
        if (At(x, y) == 0)
            return true;
    }
    return false;
}

// A single foreign colour settles the answer at once, while black has to be tracked to the end of
// the row. A row of width 0 counts as black and gives false.
bool IsProgramDrawn(const uint32_t* row, int width) {
    bool black = true;
    for (int x = 0; x < width; x++) {
        if (std::find(std::begin(kRgb), std::end(kRgb), row[x]) == std::end(kRgb))
            return false;
        black = black && row[x] == 0;
    }
    return !black;
}

bool RowIsProgramDrawn(const CImage& image, int y) {
    return IsProgramDrawn(&image.rgb[static_cast<size_t>(y) * image.width], image.width);
}

CImage Downscaled(const CImage& shot, int factor) {
    CImage image;
    // Integer division drops the remainder: a shot 3 wide at factor 2 gives 1 column. It also
    // keeps the block reads below inside the shot. The factor must not be 0.
    image.width = shot.width / factor;
    image.height = shot.height / factor;
    image.rgb.reserve(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; y++) {
        for (int x = 0; x < image.width; x++) {
            const uint32_t first = shot.At(x * factor, y * factor);
            bool even = true;
            for (int dy = 0; dy < factor && even; dy++) {
                for (int dx = 0; dx < factor && even; dx++)
                    even = shot.At(x * factor + dx, y * factor + dy) == first;
            }
            image.rgb.push_back(even ? first : kUnevenBlock);
        }
    }
    return image;
}

bool WaitComplete(const std::function<bool(CImage&)>& read, CImage& image, double timeoutSeconds) {
    const double end = Seconds() + timeoutSeconds;
    // The deadline is checked only after an incomplete read, so even a timeout of 0 gets one read.
    while (read(image)) {
        if (image.IsComplete())
            return true;
        if (Seconds() > end)
            return false;
        Pause();
    }
    return false;
}
