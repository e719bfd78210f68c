#pragma once

#include <SDL.h>

// The program's only door to SDL: one method per SDL function, named after it, arguments passed
// on unchanged. The checking methods end the process with one line on standard output and
// status 1 when SDL reports failure, so callers never see a failed call.
class CSDL {
  public:
    void Init(Uint32 flags);
    void Quit();

    SDL_Window* CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags);
    void DestroyWindow(SDL_Window* window);
    void SetWindowMinimumSize(SDL_Window* window, int min_w, int min_h);
    void SetWindowMaximumSize(SDL_Window* window, int max_w, int max_h);

    SDL_Renderer* CreateRenderer(SDL_Window* window, int index, Uint32 flags);
    void DestroyRenderer(SDL_Renderer* renderer);
    void SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a);
    void RenderClear(SDL_Renderer* renderer);
    void RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                    const SDL_Rect* destination);
    void RenderPresent(SDL_Renderer* renderer);

    SDL_Texture* CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h);
    void UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch);
    void DestroyTexture(SDL_Texture* texture);

    // Not 0 when an event was taken into *event, 0 when the queue was empty.
    int PollEvent(SDL_Event* event);
    void Delay(Uint32 ms);

    // Prints "Error in <name> : <SDL's error text>" and exits with status 1.
    [[noreturn]] void Error(const char* name);
    // The same line and exit for a failure whose text is not SDL's.
    [[noreturn]] void Fail(const char* name, const char* text);
};

extern CSDL sdl;
