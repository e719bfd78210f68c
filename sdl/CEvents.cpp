#include "sdl/CEvents.h"

#include "sdl/CSDL.h"

CEvents events;

bool CEvents::Poll() {
    SDL_Event event;
    if (sdl.PollEvent(&event) == 0) {
        return false;
    }
    if (event.type == SDL_QUIT) {
        quit = true;
    }
    return true;
}

void CEvents::Delay(unsigned ms) {
    sdl.Delay(ms);
}
