// sdl_probe: what SDL gives a program on this desktop, asked as the program asks (video, a
// window, the first accelerated renderer). Prints one line, "SDL 2.26.5, video driver x11,
// renderer opengl", and exits 0; or prints SDL's error and exits 1. The real-window tests run it
// on each desktop so that a log says which SDL, driver and renderer were proven.

#include <SDL.h>

#include <cstdio>

int main(int, char*[]) {
    SDL_version version;
    SDL_GetVersion(&version);
    std::printf("SDL %d.%d.%d", version.major, version.minor, version.patch);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf(", no video: %s\n", SDL_GetError());
        return 1;
    }
    std::printf(", video driver %s", SDL_GetCurrentVideoDriver());
    SDL_Window* window = SDL_CreateWindow("sdl_probe", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, 16, 16, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer =
        window == nullptr ? nullptr : SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    SDL_RendererInfo info;
    if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0) {
        std::printf(", no renderer: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    std::printf(", renderer %s\n", info.name);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
