// The page's floor: the program's canvas in the browser presented 720 times with its buffer
// unchanged, as the drawing presents it once a row, through the same SDL layer and page. Timed
// from the page's navigation to the last present as the picture is (bench/measure.sh), it says
// whether the program or the engine sets the pace of the drawing in the page.

#include <SDL_main.h>
#include <emscripten.h>

#include <cstdio>

#include "fractal/Newton.h"
#include "sdl/CColor.h"
#include "sdl/CEvents.h"
#include "sdl/CScreen.h"

int main(int, char*[]) {
    screen.Create("Newton fractal", kPictureWidth, kPictureHeight);
    screen.CreateBuffer();
    screen.Clear(CColor(0, 0, 0, 255));
    for (int row = 0; row < kPictureHeight; row++) {
        screen.Present();
        events.Poll();
    }
    // What the measuring script waits for: every present has been made.
    char script[64];
    snprintf(script, sizeof script, "document.body.dataset.presents = '%d'", kPictureHeight);
    emscripten_run_script(script);
    screen.Destroy();
    return 0;
}
