// titled_picture TITLE: the program's picture, drawn at once, in a window titled TITLE made
// through the program's own SDL layer, until the window is closed. The title-bar test reads the
// bar that a desktop draws for it beside the program's: with the program's title the two bars
// must be alike, with another title not.

#include <SDL_main.h>

#include "fractal/DrawRow.h"
#include "fractal/Newton.h"
#include "sdl/CColor.h"
#include "sdl/CEvents.h"
#include "sdl/CScreen.h"

int main(int argc, char* argv[]) {
    if (argc != 2)
        return 2;
    screen.Create(argv[1], kPictureWidth, kPictureHeight);
    screen.CreateBuffer();
    CComplex roots[3];
    SetRoots(roots);
    CColor colors[4];
    SetColors(colors);
    for (int row = 0; row < kPictureHeight; row++)
        DrawRow(row, roots, colors);
    screen.Present();
    while (!events.IsQuit()) {
        while (events.Poll() && !events.IsQuit()) {
        }
        if (events.TakeExposed())
            screen.Present();
        events.Delay(16);
    }
    screen.Destroy();
    return 0;
}
