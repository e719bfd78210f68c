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
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        exposed = true;
    }
    return true;
}

bool CEvents::TakeExposed() {
    const bool taken = exposed;
    exposed = false;
    return taken;
}

void CEvents::Delay(unsigned ms) {
    sdl.Delay(ms);
}
