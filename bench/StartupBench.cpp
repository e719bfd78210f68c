// Start-up of the real program: from the process's start until its first row shows in the window
// (the first Present). Needs a display; run it under Xvfb (bench/measure.sh does).

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "window/Process.h"
#include "xclient/XClient.h"

namespace {

void BM_StartupToFirstPresent(benchmark::State& state) {
    const char* display = getenv("DISPLAY");
    if (display == nullptr) {
        state.SkipWithError("needs a display");
        return;
    }
    CXClient x(display);
    for (auto _ : state) {
        CProcess program;
        if (!program.Start({NEWTON_FRACTAL_PATH})) {
            state.SkipWithError("cannot start the program");
            return;
        }
        const Window window = x.WaitForDrawn("Newton fractal", 30);
        state.PauseTiming();
        if (window == 0) {
            state.SkipWithError("the program drew nothing");
            return;
        }
        x.SendClose(window);
        program.Wait(10);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_StartupToFirstPresent)->Unit(benchmark::kMillisecond)->UseRealTime();
