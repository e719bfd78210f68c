#pragma once

#include <cstdint>

// One pixel: the fields in memory order b, g, r, a, SDL_PIXELFORMAT_BGRA32, so an array of
// CColor is texture memory as it stands. On a little-endian machine the four bytes read as the
// word 0xAARRGGBB (SDL_PIXELFORMAT_ARGB8888); the packed constructor takes that word's value.
class CColor {
  public:
    uint8_t b;
    uint8_t g;
    uint8_t r;
    uint8_t a;

    // Opaque black.
    constexpr CColor() : b(0), g(0), r(0), a(255) {}
    // Channels in the usual order red, green, blue, alpha, not the memory order.
    constexpr CColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) : b(b), g(g), r(r), a(a) {}
    // A packed 0xAARRGGBB word.
    constexpr explicit CColor(uint32_t argb)
        : b(static_cast<uint8_t>(argb)),
          g(static_cast<uint8_t>(argb >> 8)),
          r(static_cast<uint8_t>(argb >> 16)),
          a(static_cast<uint8_t>(argb >> 24)) {}
};

static_assert(sizeof(CColor) == 4, "CColor must be exactly one 32-bit pixel");
