#!/usr/bin/env bash
# Cross-builds the program for 64-bit Windows on Debian and packs it as a zip.
#   bash scripts/windows.sh         installs what is missing, builds SDL2 for MinGW from Debian's
#                                   source package (once; cached outside the clone), cross-builds
#                                   build/windows/ and packs newton-fractal-<version>-win64.zip
#   bash scripts/windows.sh test    the same, then runs the Windows checks under Wine
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"
COMPILER=g++-mingw-w64-x86-64-posix

# GoogleTest for MinGW from the sources libgtest-dev installs, cached under its version and the
# compiler's key. Sets GTEST_PREFIX.
gtest_for_windows() {
    GTEST_PREFIX="$CACHE/gtest-mingw-$(package_version libgtest-dev)-$(toolchain_key "$TOOLCHAIN" "$COMPILER")"
    cache_entry "$GTEST_PREFIX" cross_install "$TOOLCHAIN" /usr/src/googletest
}

need_packages cmake make dpkg-dev libsdl2-dev libgtest-dev "${WINDOWS_PACKAGES[@]}"
sdl_from_source "$TOOLCHAIN" mingw "$COMPILER"
gtest_for_windows
# The Windows SDL and GoogleTest for this preset only: the native build configured below must
# not see them.
SDL2_DIR="$SDL_PREFIX/lib/cmake/SDL2" GTest_DIR="$GTEST_PREFIX/lib/cmake/GTest" build_preset windows
(cd "$ROOT/build/windows" && cpack -G ZIP >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$ROOT/build/windows/CMakeCache.txt")
folder="newton-fractal-$version-win64"  # the zip's one top-level folder
zip="$ROOT/build/windows/$folder.zip"
echo "$zip"

if [ "${1:-}" = test ]; then
    # Runs on the machine take turns with the Wine prefix in the cache: each root has its own
    # /tmp, so two runs would start two wineservers on one prefix. The lock's stamp is its use.
    touch "$WINEPREFIX.lock"
    exec {wine}>>"$WINEPREFIX.lock"
    flock -n "$wine" || { echo "Waiting for another run's Wine"; flock "$wine"; }
    # The unit tests under Wine; then what users unpack from the zip, and its executable.
    run_ctest --preset windows
    unpacked=$(mktemp -d)
    trap 'rm -rf "$unpacked"' EXIT
    (cd "$unpacked" && cmake -E tar xf "$zip")
    for file in newton-fractal.exe README.txt LICENSE; do
        [ -f "$unpacked/$folder/$file" ] || { echo "FAIL: $file not in $zip" >&2; exit 1; }
    done
    bash "$ROOT/tests/windows/exe_check.sh" "$unpacked/$folder/newton-fractal.exe" \
        x86_64-w64-mingw32-objdump
    # The executable on an X11 desktop under Wine, through the Linux real-window tests.
    need_packages "${RUN_PACKAGES[@]}"
    build_preset release
    NEWTON_WINDOWS_EXE="$ROOT/build/windows/newton-fractal.exe" run_ctest --preset release -L wine
fi
