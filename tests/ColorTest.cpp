// The pixel type's memory layout: bytes b, g, r, a, which read as the little-endian word
// 0xAARRGGBB on every machine.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "sdl/CColor.h"

namespace {

// The colour's four bytes as a little-endian word, whatever the machine's byte order.
uint32_t Word(CColor c) {
    unsigned char bytes[4];
    memcpy(bytes, &c, sizeof bytes);
    return static_cast<uint32_t>(bytes[3]) << 24 | static_cast<uint32_t>(bytes[2]) << 16 |
           static_cast<uint32_t>(bytes[1]) << 8 | bytes[0];
}

TEST(Color, IsFourBytesInMemoryOrderBlueGreenRedAlpha) {
    static_assert(sizeof(CColor) == 4);
    const CColor red(255, 0, 0, 255);
    unsigned char bytes[4];
    memcpy(bytes, &red, 4);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 255);
    EXPECT_EQ(bytes[3], 255);
    EXPECT_EQ(Word(CColor(0x12, 0x34, 0x56, 0x78)), 0x78123456u);
}

TEST(Color, PackedValueEqualsChannels) {
    const CColor packed(0x80C0FF10u);
    EXPECT_EQ(packed.a, 0x80);
    EXPECT_EQ(packed.r, 0xC0);
    EXPECT_EQ(packed.g, 0xFF);
    EXPECT_EQ(packed.b, 0x10);
    EXPECT_EQ(Word(packed), Word(CColor(0xC0, 0xFF, 0x10, 0x80)));
}

TEST(Color, DefaultIsOpaqueBlack) {
    EXPECT_EQ(Word(CColor()), 0xFF000000u);
}

}  // namespace
