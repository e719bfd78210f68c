// The drawing's floor on a desktop: the program's window filled row by row as the program fills
// it, one present and one poll a row, but with every row computed before the window opens.
// bench/measure.sh times its drawing as it times the program's, reading the window back the same
// way, so that the two differ by the program's own work between its presents and nothing else.

#include <SDL_main.h>

#include <vector>

#include "fractal/DrawRow.h"
#include "fractal/Newton.h"
#include "sdl/CColor.h"
#include "sdl/CEvents.h"
#include "sdl/CScreen.h"

int main(int, char*[]) {
    CComplex roots[3];
    SetRoots(roots);
    CColor colors[4];
    SetColors(colors);
    std::vector<int> picture(kPictureWidth * kPictureHeight);
    for (int row = 0; row < kPictureHeight; row++) {
        for (int column = 0; column < kPictureWidth; column++) {
            int steps;
            picture[row * kPictureWidth + column] = PixelIndex(column, row, roots, steps);
        }
    }

    screen.Create("Newton fractal", kPictureWidth, kPictureHeight);
    screen.CreateBuffer();
    screen.Clear(CColor(0, 0, 0, 255));
    for (int row = 0; row < kPictureHeight && !events.IsQuit(); row++) {
        for (int column = 0; column < kPictureWidth; column++)
            screen.SetPixel(column, row, colors[picture[row * kPictureWidth + column]]);
        events.TakeExposed();
        screen.Present();
        events.Poll();
    }
    // Shown until the desktop's close request, as the program is.
    while (!events.IsQuit()) {
        while (events.Poll() && !events.IsQuit()) {
        }
        events.Delay(16);
    }
    screen.Destroy();
    return 0;
}
