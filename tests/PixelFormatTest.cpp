// The screen's texture format must read CColor's bytes as the same channels on this machine's
// byte order: SDL's own packing of each channel set, stored as a native word, must be the bytes
// of the CColor made from it.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <vector>

#include "fractal/DrawRow.h"
#include "sdl/CColor.h"
#include "sdl/CScreen.h"

namespace {

std::vector<CColor> Cases() {
    CColor picture[4];
    SetColors(picture);
    std::vector<CColor> colors(picture, picture + 4);
    // Every channel distinct, and alpha below opaque, so that a swap of any two shows.
    colors.insert(colors.end(), {CColor(0x12, 0x34, 0x56, 0x78), CColor(1, 2, 3, 0),
                                 CColor(255, 255, 255, 255), CColor(0xFE, 0x80, 0x7F, 0x01)});
    return colors;
}

TEST(PixelFormat, SdlReadsEachColorAsItsOwnChannels) {
    SDL_PixelFormat* format = SDL_AllocFormat(CScreen::kPixelFormat);
    ASSERT_NE(format, nullptr) << SDL_GetError();
    for (const CColor color : Cases()) {
        const Uint32 native = SDL_MapRGBA(format, color.r, color.g, color.b, color.a);
        unsigned char sdlBytes[4];
        unsigned char colorBytes[4];
        memcpy(sdlBytes, &native, 4);
        memcpy(colorBytes, &color, 4);
        EXPECT_EQ(memcmp(sdlBytes, colorBytes, 4), 0)
            << "r=" << int(color.r) << " g=" << int(color.g) << " b=" << int(color.b)
            << " a=" << int(color.a) << ": SDL packs 0x" << std::hex << native;
        // And back: what SDL reads from the colour's bytes.
        Uint32 word;
        memcpy(&word, &color, 4);
        Uint8 r, g, b, a;
        SDL_GetRGBA(word, format, &r, &g, &b, &a);
        EXPECT_EQ((std::vector<int>{r, g, b, a}),
                  (std::vector<int>{color.r, color.g, color.b, color.a}));
    }
    SDL_FreeFormat(format);
}

}  // namespace
