#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the release build in full on X11 and
# Wayland, the sanitizer and Clang builds on the unit and SDL-layer tests and one real-window
# picture, a Clang build with -ffast-math on the unit tests, and the Windows build under Wine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

need_packages "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cd "$ROOT"

# The menu entry: not even a hint from the validator.
hints=$(desktop-file-validate packaging/newton-fractal.desktop 2>&1)
[ -z "$hints" ] || { echo "desktop-file-validate: $hints" >&2; exit 1; }

build_preset release
ctest --preset release -LE 'picture|wine'

build_preset asan
ctest --preset asan -L 'unit|sdl|picture'

build_preset clang
ctest --preset clang -L 'unit|sdl|picture'

# A packager's -ffast-math must not change a pixel.
build_preset clang-fast-math
ctest --preset clang-fast-math

# The Windows build: cross-built, packed, and tested under Wine.
bash scripts/windows.sh test

# Benchmarks: once each with a minimal time so that they cannot rot; nothing is asserted of speed.
build/release/bench/newton_bench --benchmark_min_time=0.01
start_xvfb
trap stop_xvfb EXIT
build/release/bench/newton_window_bench --benchmark_min_time=0.01
stop_xvfb
RUNS=1 IDLE_SECONDS=1 bash bench/measure.sh
