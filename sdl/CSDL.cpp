/*
 * Passes each call to SDL and sorts the results in one place. Status codes and new handles go
 * through the two Check overloads, and a failure runs from there through Error, which fetches
 * SDL's text, to Fail, which prints and exits. Calls that return nothing, and PollEvent, whose 0
 * is no failure, bypass Check.
 */
#include "sdl/CSDL.h"

#include <cstdio>
#include <cstdlib>

// Has no data members, so it carries no state between calls.
CSDL sdl;

namespace {

// SDL reports failure as any status other than 0, positive or negative.
void Check(int status, const char* name) {
    if (status != 0) {
        sdl.Error(name);
    }
}

// Chosen for pointer results, where null is the failure; the handle comes back unchanged, so a
// create call can be wrapped in a return statement.
template <typename T>
T* Check(T* handle, const char* name) {
    if (handle == nullptr) {
        sdl.Error(name);
    }
    return handle;
}

}  // namespace

void CSDL::Init(Uint32 flags) {
    Check(SDL_Init(flags), "CSDL::Init");
}

void CSDL::Quit() {
    SDL_Quit();
}

SDL_Window* CSDL::CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    return Check(SDL_CreateWindow(title, x, y, w, h, flags), "CSDL::CreateWindow");
}

void CSDL::DestroyWindow(SDL_Window* window) {
    SDL_DestroyWindow(window);
}

void CSDL::SetWindowMinimumSize(SDL_Window* window, int min_w, int min_h) {
    SDL_SetWindowMinimumSize(window, min_w, min_h);
}

void CSDL::SetWindowMaximumSize(SDL_Window* window, int max_w, int max_h) {
    SDL_SetWindowMaximumSize(window, max_w, max_h);
}

SDL_Renderer* CSDL::CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
    return Check(SDL_CreateRenderer(window, index, flags), "CSDL::CreateRenderer");
}

// Also frees the textures the renderer still has, so a texture must be destroyed before it, not
// after.
void CSDL::DestroyRenderer(SDL_Renderer* renderer) {
    SDL_DestroyRenderer(renderer);
}

void CSDL::SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    Check(SDL_SetRenderDrawColor(renderer, r, g, b, a), "CSDL::SetRenderDrawColor");
}

void CSDL::RenderClear(SDL_Renderer* renderer) {
    Check(SDL_RenderClear(renderer), "CSDL::RenderClear");
}

void CSDL::RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                      const SDL_Rect* destination) {
    Check(SDL_RenderCopy(renderer, texture, source, destination), "CSDL::RenderCopy");
}

void CSDL::RenderPresent(SDL_Renderer* renderer) {
    SDL_RenderPresent(renderer);
}

SDL_Texture* CSDL::CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h) {
    return Check(SDL_CreateTexture(renderer, format, access, w, h), "CSDL::CreateTexture");
}

// The pitch is in bytes per row, not pixels: 1280 four-byte pixels give 5120.
void CSDL::UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels,
                         int pitch) {
    Check(SDL_UpdateTexture(texture, rect, pixels, pitch), "CSDL::UpdateTexture");
}

void CSDL::DestroyTexture(SDL_Texture* texture) {
    SDL_DestroyTexture(texture);
}

int CSDL::PollEvent(SDL_Event* event) {
    return SDL_PollEvent(event);
}

void CSDL::Delay(Uint32 ms) {
    SDL_Delay(ms);
}

void CSDL::Error(const char* name) {
    Fail(name, SDL_GetError());
}

// exit flushes standard output but does not unwind the stack, so CScreen::Destroy is not reached.
void CSDL::Fail(const char* name, const char* text) {
    printf("Error in %s : %s\n", name, text);
    exit(1);
}
