#include "sdl/CEvents.h"

#include "sdl/CSDL.h"

CEvents events;

namespace {

// Part of the window was uncovered, or the desktop gave it another size (a tiling desktop, a
// second window beside it): either way what it shows is stale until the buffer is shown again.
// A compositor does not ask for an expose after a change of size.
bool IsRepaintRequest(Uint8 windowEvent) {
    return windowEvent == SDL_WINDOWEVENT_EXPOSED || windowEvent == SDL_WINDOWEVENT_SIZE_CHANGED;
}

}  // namespace

bool CEvents::Poll() {
    SDL_Event event;
    if (sdl.PollEvent(&event) == 0) {
        return false;
    }
    if (event.type == SDL_QUIT) {
        quit = true;
    } else if (event.type == SDL_WINDOWEVENT && IsRepaintRequest(event.window.event)) {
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
