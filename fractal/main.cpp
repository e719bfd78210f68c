// Draws the Newton fractal of z^3 - 1, one row at a time, then waits for the window to close.

#include <SDL_main.h>  // on platforms with entry glue, SDL's main calls this one

#include "fractal/DrawRow.h"
#include "fractal/Newton.h"
#include "sdl/CColor.h"
#include "sdl/CEvents.h"
#include "sdl/CScreen.h"

namespace {

// Computes rows from the top, showing the picture after each one; a quit request taken after a
// row ends the drawing there. Each present shows the whole buffer, so it also answers every
// repaint request taken before it.
void Draw(const CComplex roots[3], const CColor colors[4]) {
    for (int row = 0; row < kPictureHeight; row++) {
        DrawRow(row, roots, colors);
        events.TakeExposed();
        screen.Present();
        events.Poll();
        if (events.IsQuit()) {
            return;
        }
    }
}

// Waits for the close request. Each turn takes every pending event before it sleeps, so that a
// close behind a burst of input (a moving pointer queues an event per move) is seen at once.
// When the window system asks for a repaint (another window or a minimise uncovered part of the
// window, and not every desktop keeps a copy), the finished buffer is shown once more; nothing
// is computed again.
void Idle() {
    while (!events.IsQuit()) {
        while (events.Poll() && !events.IsQuit()) {
        }
        if (!events.IsQuit() && events.TakeExposed()) {
            screen.Present();
        }
        events.Delay(16);
    }
}

}  // namespace

int main(int, char*[]) {
    screen.Create("Newton fractal", kPictureWidth, kPictureHeight);
    screen.CreateBuffer();
    screen.Clear(CColor(0, 0, 0, 255));

    CComplex roots[3];
    SetRoots(roots);

    static CColor colors[4];
    SetColors(colors);

    Draw(roots, colors);

    Idle();

    screen.Destroy();
    return 0;
}
