#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// A window's pixels as a desktop reads them back: 0xRRGGBB, row-major from the top-left.
struct CImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;

    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
    // True when every pixel of row y is black.
    bool RowIsBlack(int y) const;
    // The picture is complete once its bottom row is drawn: that row holds no black pixel.
    bool IsComplete() const { return height > 0 && !HasBlack(height - 1); }
    bool HasBlack(int y) const;
};

// Whether row y of a screen's image is the program's drawing: not all black, and only its four
// colours (no desktop background or frame).
bool RowIsProgramDrawn(const CImage& image, int y);
// The same of width pixels from row on.
bool IsProgramDrawn(const uint32_t* row, int width);

// A screen shown at factor times the program's pixels, one pixel a factor x factor block of it
// (the remainder at the right and bottom edges left out): a block not of one colour, where the
// desktop smoothed or shifted the picture, reads as kUnevenBlock, which the program never draws.
constexpr uint32_t kUnevenBlock = 0x808080;
CImage Downscaled(const CImage& shot, int factor);

// Reads with read until the picture is complete, for up to timeoutSeconds; false when a read
// fails or time runs out.
bool WaitComplete(const std::function<bool(CImage&)>& read, CImage& image, double timeoutSeconds);
