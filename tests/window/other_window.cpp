// other_window: another program's window, as a user's desktop has one open beside the program (a
// terminal, a browser): resizable, grey, titled "Other window", drawn again whenever the desktop
// asks or gives it another size. Prints "shown" once its first frame is presented, and runs until
// its window is closed or it is killed.

#include <SDL.h>

#include <cstdio>

namespace {

void Draw(SDL_Renderer* renderer) {
    SDL_SetRenderDrawColor(renderer, 0x60, 0x60, 0x60, 0xFF);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
}

}  // namespace

int main(int, char*[]) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("Other window", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, 800, 600, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window == nullptr ? nullptr : SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr)
        return 1;
    Draw(renderer);
    std::printf("shown\n");
    std::fflush(stdout);
    SDL_Event event;
    while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
        if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                              event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
            Draw(renderer);
    }
    SDL_Quit();
    return 0;
}
