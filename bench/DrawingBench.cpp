// The drawing as the window system sees it: 720 rows as the program draws them (compute, Present,
// one Poll), timed against 720 Presents of an unchanged buffer, the floor that the window system
// sets. Each row is followed by one such plain Present, so that the two are measured moments
// apart on the same machine: on a shared 2-core machine a Present's cost drifts by 10% from one
// second to the next. Needs a display; run it under Xvfb (bench/measure.sh does).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "fractal/DrawRow.h"
#include "sdl/CEvents.h"
#include "sdl/CScreen.h"

namespace {

double Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Opens the program's window once per process, as main does.
bool OpenScreen() {
    static const bool open = [] {
        if (getenv("DISPLAY") == nullptr && getenv("WAYLAND_DISPLAY") == nullptr)
            return false;
        screen.Create("Newton fractal benchmark", kPictureWidth, kPictureHeight);
        screen.CreateBuffer();
        screen.Clear(CColor(0, 0, 0, 255));
        return true;
    }();
    return open;
}

void BM_DrawingAgainstPresentFloor(benchmark::State& state) {
    if (!OpenScreen()) {
        state.SkipWithError("needs a display");
        return;
    }
    CComplex roots[3];
    SetRoots(roots);
    CColor colors[4];
    SetColors(colors);
    double drawing = 0, floor = 0;
    for (auto _ : state) {
        double iteration = 0;
        for (int row = 0; row < kPictureHeight; row++) {
            const double start = Seconds();
            DrawRow(row, roots, colors);
            screen.Present();
            events.Poll();
            const double drawn = Seconds();
            screen.Present();
            floor += Seconds() - drawn;
            iteration += drawn - start;
        }
        state.SetIterationTime(iteration);
        drawing += iteration;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floor / n * 1000;
    state.counters["drawing/floor"] = drawing / floor;
    state.counters["rows/s"] = kPictureHeight * n / drawing;
}

}  // namespace

// Time is the drawing; floor_ms the 720 plain Presents of the same iteration.
BENCHMARK(BM_DrawingAgainstPresentFloor)->Unit(benchmark::kMillisecond)->UseManualTime();
