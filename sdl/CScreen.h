#pragma once

#include <SDL.h>

#include "sdl/CColor.h"

// One window with its renderer and, once CreateBuffer has run, a static texture and a pixel
// buffer of the same size in main memory. With no buffer (pixels null) Clear and Present work on
// the renderer directly; with one, pixels are written to the buffer and Present uploads all of
// it. Call Create once, CreateBuffer at most once, Destroy last.
class CScreen {
  public:
    int width;
    int height;
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    CColor* pixels;  // row-major from the top-left pixel, width * height elements

    // The texture's format: bytes b, g, r, a in memory, as CColor holds them, on every byte order.
    // (SDL_PIXELFORMAT_ARGB8888 is the same on little-endian machines only.)
    static constexpr Uint32 kPixelFormat = SDL_PIXELFORMAT_BGRA32;

    CScreen() : pixels(nullptr) {}

    void Create(const char* title, int width, int height);
    void CreateBuffer();
    void Clear(CColor color);
    void Present();
    void Destroy();

    // The buffer's size in pixels; CreateBuffer refuses a size whose count does not fit.
    size_t PixelCount() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
    // No bounds check: 0 <= x < width, 0 <= y < height and a buffer are the caller's duty.
    int Index(int x, int y) const { return y * width + x; }
    void SetPixel(int x, int y, CColor color) { pixels[Index(x, y)] = color; }
    CColor GetPixel(int x, int y) const { return pixels[Index(x, y)]; }
};

extern CScreen screen;
