// The arithmetic of the whole picture, off-screen: through the program's own per-pixel function,
// and beside it the same formulas as a plain loop over doubles, the floor for this work on one
// thread. Both report pixels and Newton steps per second.

#include <benchmark/benchmark.h>

#include "fractal/Newton.h"

namespace {

// The Newton iteration of z^3 - 1 written out on doubles, in the same order as the program's
// CComplex operations, so that it takes the very same steps.
int PlainIndex(double zr, double zi, int& steps) {
    static const double rootRe[3] = {1, -0.5, -0.5};
    static const double rootIm[3] = {0, 0.8660254037844386, -0.8660254037844386};
    for (int step = 1; step <= kMaxSteps; step++) {
        const double sr = zr * zr - zi * zi;
        const double si = zi * zr + zr * zi;
        const double dr = sr * 3;
        const double di = si * 3;
        const double fr = sr * zr - si * zi - 1;
        const double fi = si * zr + sr * zi - 0;
        const double n = dr * dr + di * di;
        const double qr = (fr * dr + fi * di) / n;
        const double qi = (fi * dr - fr * di) / n;
        zr = zr - qr;
        zi = zi - qi;
        for (int i = 0; i < 3; i++) {
            const double er = zr - rootRe[i];
            const double ei = zi - rootIm[i];
            if (er * er + ei * ei < kTolerance) {
                steps = step;
                return i;
            }
        }
    }
    steps = kMaxSteps;
    return kNoRoot;
}

// Computes the whole picture every iteration through pixel(column, row, steps), which returns
// the colour index; reports pixels and steps per second, and the totals that show both
// benchmarks did the same work.
template <typename Pixel>
void RunPicture(benchmark::State& state, Pixel pixel) {
    long totalSteps = 0, colorSum = 0;
    for (auto _ : state) {
        totalSteps = colorSum = 0;
        for (int row = 0; row < kPictureHeight; row++) {
            for (int column = 0; column < kPictureWidth; column++) {
                int steps;
                colorSum += pixel(column, row, steps);
                totalSteps += steps;
            }
        }
        benchmark::DoNotOptimize(colorSum);
    }
    const double pixels = static_cast<double>(kPictureWidth) * kPictureHeight;
    state.counters["pixels/s"] =
        benchmark::Counter(pixels * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["steps/s"] = benchmark::Counter(
        static_cast<double>(totalSteps) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["steps"] = static_cast<double>(totalSteps);
    state.counters["colour_sum"] = static_cast<double>(colorSum);
}

void BM_PictureCComplex(benchmark::State& state) {
    // The roots are filled where they are used, as in main, where the compiler sees their values.
    // An array set up outside the timed loop would be reloaded after every DoNotOptimize, whose
    // memory clobber the program does not have.
    RunPicture(state, [](int column, int row, int& steps) {
        CComplex roots[3];
        SetRoots(roots);
        return PixelIndex(column, row, roots, steps);
    });
}

void BM_PicturePlainDoubles(benchmark::State& state) {
    RunPicture(state, [](int column, int row, int& steps) {
        const double re = (column - kCenterColumn) * kScale - kCenterRe;
        const double im = (row - kCenterRow) * kScale;
        return PlainIndex(re, im, steps);
    });
}

}  // namespace

BENCHMARK(BM_PictureCComplex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PicturePlainDoubles)->Unit(benchmark::kMillisecond);
