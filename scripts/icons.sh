#!/usr/bin/env bash
# Remakes the menu icons in packaging/icons/ from the program's own window: the square where the
# three basins meet, at each of the usual hicolor sizes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

need_packages "${RUN_PACKAGES[@]}"
build_preset release
actions=()
for size in 48 64 128 256; do
    mkdir -p "$ROOT/packaging/icons/$size"
    actions+=(icon "$size" "$ROOT/packaging/icons/$size/newton-fractal.png")
done
trap stop_xvfb EXIT
start_xvfb
drive_program "$ROOT/build/release/newton-fractal" "$ROOT/build/release/tests/xwindow" wait \
    "${actions[@]}" close
