#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it. Without a display it runs the program
# on its own Xvfb, saves the finished picture to newton-fractal.png, closes the window as a user
# would, and exits with the program's status.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

need_packages "${RUN_PACKAGES[@]}"
need_known_packages "${TITLE_BAR_PACKAGES[@]}"
# The program, and the X client that reads its window where there is no display.
build_preset release -- newton-fractal xwindow
program="$ROOT/build/release/newton-fractal"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program"
fi

trap stop_xvfb EXIT
start_xvfb
status=0
drive_program "$program" "$ROOT/build/release/tests/xwindow" wait save "$PWD/newton-fractal.png" \
    close || status=$?
exit "$status"
