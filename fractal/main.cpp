// Draws the Newton fractal of z^3 - 1, one row at a time, then waits for the window to close.

#include <SDL_main.h>  // on platforms with entry glue, SDL's main calls this one

#include "fractal/Newton.h"
#include "sdl/CColor.h"
#include "sdl/CEvents.h"
#include "sdl/CScreen.h"

namespace {

// Computes rows from the top, showing the picture after each one; a quit request taken after a
// row ends the drawing there.
void Draw(const CComplex roots[3], const CColor colors[4]) {
    for (int row = 0; row < kPictureHeight; row++) {
        for (int column = 0; column < kPictureWidth; column++) {
            int steps;
            screen.SetPixel(column, row, colors[PixelIndex(column, row, roots, steps)]);
        }
        screen.Present();
        events.Poll();
        if (events.IsQuit()) {
            return;
        }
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
    colors[0] = CColor(255, 0, 0, 255);
    colors[1] = CColor(0, 255, 0, 255);
    colors[2] = CColor(0, 0, 255, 255);
    colors[kNoRoot] = CColor(0, 0, 0, 255);

    Draw(roots, colors);

    while (!events.IsQuit()) {
        events.Poll();
        events.Delay(16);
    }

    screen.Destroy();
    return 0;
}
