#include "sdl/CEvents.h"

#include "sdl/CSDL.h"

CEvents events;

void CEvents::Poll() {
    SDL_Event event;
    if (sdl.PollEvent(&event) != 0 && event.type == SDL_QUIT) {
        quit = true;
    }
}

void CEvents::Delay(unsigned ms) {
    sdl.Delay(ms);
}
