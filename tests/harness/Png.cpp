/*
 * Moves a CImage to and from a PNG file through libpng, one row at a time, with three bytes a
 * pixel and red first. libpng reports an error by jumping back to the setjmp in the function that
 * called it, and that branch releases the libpng structures, closes the file and returns false.
 */
#include <png.h>

#include <cstdio>
#include <vector>

#include "harness/Png.h"

bool SavePng(const CImage& image, const std::string& path) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // Stays null when png is null, so the one test of info below covers both allocations and keeps
    // png_jmpbuf from being applied to a null png.
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(image.width) * 3);
    for (int y = 0; y < image.height; y++) {
        for (int x = 0; x < image.width; x++) {
            const uint32_t pixel = image.At(x, y);
            // The cast keeps the low eight bits of each shift: 0x123456 is stored as 12, 34, 56.
            row[x * 3 + 0] = static_cast<png_byte>(pixel >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(pixel >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(pixel);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so a full disk may show only here; that is why its
    // result decides the return value.
    return fclose(file) == 0;
}

bool LoadPng(const std::string& path, CImage& image) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // The loop below relies on three bytes a pixel and a single pass over the rows. Palette, grey,
    // alpha, 16-bit and interlaced files are turned away here, before image is changed.
    const bool rgb = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB &&
                     png_get_bit_depth(png, info) == 8 &&
                     png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
    if (rgb) {
        // From here on image is overwritten, so if a later row fails to decode, the caller gets
        // false with image already resized and perhaps partly filled.
        image.width = static_cast<int>(png_get_image_width(png, info));
        image.height = static_cast<int>(png_get_image_height(png, info));
        image.rgb.resize(static_cast<size_t>(image.width) * image.height);
        std::vector<png_byte> row(static_cast<size_t>(image.width) * 3);
        for (int y = 0; y < image.height; y++) {
            png_read_row(png, row.data(), nullptr);
            for (int x = 0; x < image.width; x++) {
                image.rgb[static_cast<size_t>(y) * image.width + x] =
                    static_cast<uint32_t>(row[x * 3]) << 16 |
                    static_cast<uint32_t>(row[x * 3 + 1]) << 8 | row[x * 3 + 2];
            }
        }
    }
    // Reached for refused kinds as well. Chunks after the pixel rows are not read, as nothing in
    // them is needed.
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    return rgb;
}
