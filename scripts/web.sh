#!/usr/bin/env bash
# Builds the program for the browser with Debian's Emscripten: build/web/ then holds the page
# (newton-fractal.html), its script and its WebAssembly module, ready to be served as static
# files, and build/web/bench/ the page's floor for bench/measure.sh. SDL2 is built for Emscripten
# from Debian's own libsdl2 source package, once, and cached outside the clone under its version
# (a quarter of an hour on two cores: most of it is SDL's configure checks, each an Emscripten
# link).
#   bash scripts/web.sh         installs what is missing and builds build/web/
#   bash scripts/web.sh test    the same, then the page's tests in Chromium, Firefox and WebKit
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

TOOLCHAIN=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
# Emscripten's optimising link needs acorn, which a Node.js from outside Debian finds only here.
export NODE_PATH=/usr/share/nodejs

need_packages cmake make dpkg-dev libsdl2-dev "${WEB_PACKAGES[@]}"
sdl_from_source "$TOOLCHAIN" emscripten emscripten
# Emscripten's SDL for this preset only: the native build configured below must not see it.
SDL2_DIR="$SDL_PREFIX/lib/cmake/SDL2" build_preset web
echo "$ROOT/build/web/newton-fractal.html"

if [ "${1:-}" = test ]; then
    need_packages "${RUN_PACKAGES[@]}" "${BROWSER_PACKAGES[@]}"
    build_preset release
    NEWTON_WEB_DIR="$ROOT/build/web" run_ctest --preset release -L web
fi
