#!/usr/bin/env bash
# Cross-builds the program for 64-bit Windows on Debian and packs it as a zip.
#   bash scripts/windows.sh         installs what is missing, builds SDL2 for MinGW from Debian's
#                                   source package (once; cached outside the clone), cross-builds
#                                   build/windows/ and packs newton-fractal-<version>-win64.zip
#   bash scripts/windows.sh test    the same, then runs the Windows checks under Wine
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

WINDOWS_PACKAGES=(cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev
                  libsdl2-dev libgtest-dev wine wine64)
TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"

# Configures, builds and installs a CMake project for Windows into PREFIX, which appears only
# once the install is complete.
cross_install() {
    local source=$1 prefix=$2
    shift 2
    local build
    build=$(mktemp -d)
    mkdir -p "$(dirname "$prefix")"
    rm -rf "$prefix.partial"
    cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix.partial" "$@" >"$build.log" 2>&1 &&
        cmake --build "$build" -j "$(nproc)" >>"$build.log" 2>&1 &&
        cmake --install "$build" >>"$build.log" 2>&1 || {
        cat "$build.log" >&2
        return 1
    }
    rm -rf "$build" "$build.log"
    rm -rf "$prefix"
    mv "$prefix.partial" "$prefix"
}

# The version of Debian's classic SDL2 source to build: the machine's libsdl2-dev where it comes
# from that source, else (SDL2 over SDL3, from sdl2-compat) the newest libsdl2 source there is.
sdl_source_version() {
    if [ "$(dpkg-query -W -f='${source:Package}\n' libsdl2-dev | head -n 1)" = libsdl2 ]; then
        package_version libsdl2-dev
    else
        private_apt apt-cache showsrc libsdl2 | sed -n 's/^Version: //p' | sort -V | tail -n 1
    fi
}

# SDL2 for MinGW, static, from Debian's libsdl2 source, cached under its version. Sets
# SDL_PREFIX.
sdl_for_windows() {
    local version
    private_apt apt-get --version >/dev/null
    version=$(sdl_source_version)
    SDL_PREFIX="$CACHE/sdl2-mingw-$version"
    [ -f "$SDL_PREFIX/lib/cmake/SDL2/SDL2Config.cmake" ] && return 0
    echo "Building SDL2 $version for Windows (a few minutes, once)"
    local work
    work=$(mktemp -d)
    (cd "$work" && private_apt apt-get source -qq "libsdl2=$version" >/dev/null 2>&1) || {
        echo "apt-get source libsdl2=$version failed" >&2
        return 1
    }
    cross_install "$(ls -d "$work"/libsdl2-*/)" "$SDL_PREFIX" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
        -DSDL_TEST=OFF
    rm -rf "$work"
}

# GoogleTest for MinGW from the sources libgtest-dev installs, cached under its version. Sets
# GTEST_PREFIX.
gtest_for_windows() {
    GTEST_PREFIX="$CACHE/gtest-mingw-$(package_version libgtest-dev)"
    [ -d "$GTEST_PREFIX/lib/cmake/GTest" ] && return 0
    echo "Building GoogleTest for Windows"
    cross_install /usr/src/googletest "$GTEST_PREFIX"
}

need_packages "${WINDOWS_PACKAGES[@]}"
sdl_for_windows
gtest_for_windows
export SDL2_DIR="$SDL_PREFIX/lib/cmake/SDL2" GTest_DIR="$GTEST_PREFIX/lib/cmake/GTest"
export WINEDEBUG=-all
build_preset windows
(cd "$ROOT/build/windows" && cpack -G ZIP >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$ROOT/build/windows/CMakeCache.txt")
folder="newton-fractal-$version-win64"  # the zip's one top-level folder
zip="$ROOT/build/windows/$folder.zip"
echo "$zip"

if [ "${1:-}" = test ]; then
    # The unit tests under Wine; then what users unpack from the zip, and its executable.
    run_ctest --preset windows
    unpacked=$(mktemp -d)
    trap 'rm -rf "$unpacked"' EXIT
    (cd "$unpacked" && cmake -E tar xf "$zip")
    for file in newton-fractal.exe README.md LICENSE; do
        [ -f "$unpacked/$folder/$file" ] || { echo "FAIL: $file not in $zip" >&2; exit 1; }
    done
    bash "$ROOT/tests/windows/exe_check.sh" "$unpacked/$folder/newton-fractal.exe" \
        x86_64-w64-mingw32-objdump
    # The executable on an X11 desktop under Wine, through the Linux real-window tests.
    need_packages "${RUN_PACKAGES[@]}"
    build_preset release
    run_ctest --preset release -L wine
fi
