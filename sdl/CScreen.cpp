#include "sdl/CScreen.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "sdl/CSDL.h"

CScreen screen;

namespace {

// Whether a width x height buffer can be held: its pixel count and byte count fit size_t (on a
// 32-bit machine they would wrap to a small allocation that seems to succeed), and a row's bytes
// fit the int pitch that SDL takes.
bool BufferFits(int width, int height) {
    if (width < 0 || height < 0) {
        return false;
    }
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    return w <= INT_MAX / sizeof(CColor) && (h == 0 || w <= SIZE_MAX / sizeof(CColor) / h);
}

}  // namespace

void CScreen::Create(const char* title, int width, int height) {
    sdl.Init(SDL_INIT_VIDEO);
    this->width = width;
    this->height = height;
    window = sdl.CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                              height, SDL_WINDOW_SHOWN);
    // The window is not resizable; a tiling compositor floats it at its size only when told so
    // by equal size limits before the first frame (sway), and SDL 2.26's Wayland driver sends
    // them only when they are set.
    sdl.SetWindowMinimumSize(window, width, height);
    sdl.SetWindowMaximumSize(window, width, height);
    renderer = sdl.CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
}

void CScreen::CreateBuffer() {
    texture = sdl.CreateTexture(renderer, kPixelFormat, SDL_TEXTUREACCESS_STATIC, width, height);
    const size_t count = PixelCount();
    pixels = BufferFits(width, height) ? new (std::nothrow) CColor[count] : nullptr;
    // An uncaught bad_alloc would end the run without a word; say it like any other failure.
    if (pixels == nullptr) {
        sdl.Fail("CScreen::CreateBuffer", "Out of memory");
    }
    // Transparent black, all four bytes 0, until the first Clear.
    memset(static_cast<void*>(pixels), 0, count * sizeof(CColor));
}

void CScreen::Clear(CColor color) {
    if (pixels != nullptr) {
        const size_t count = PixelCount();
        for (size_t i = 0; i < count; i++) {
            pixels[i] = color;
        }
        return;
    }
    sdl.SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
    sdl.RenderClear(renderer);
}

void CScreen::Present() {
    if (pixels != nullptr) {
        sdl.UpdateTexture(texture, nullptr, pixels, width * static_cast<int>(sizeof(CColor)));
        sdl.RenderCopy(renderer, texture, nullptr, nullptr);
    }
    sdl.RenderPresent(renderer);
}

void CScreen::Destroy() {
    if (pixels != nullptr) {
        delete[] pixels;
        sdl.DestroyTexture(texture);
    }
    sdl.DestroyRenderer(renderer);
    sdl.DestroyWindow(window);
    sdl.Quit();
}
