#!/usr/bin/env bash
# Builds the unit and SDL-layer tests for s390x, a big-endian machine, with Debian's
# cross-compiler and runs them under qemu-user: the pixel format test there proves that SDL
# reads the picture's colours right on the other byte order. Debian's s390x SDL2 and GoogleTest
# are unpacked (not installed) into a folder of the cache, keyed by their versions.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

need_packages cmake make g++-s390x-linux-gnu qemu-user dpkg-dev
export APT_ARCH=s390x

# The s390x packages that the tests link and run with, unpacked into one folder. Sets
# TARGET_ROOT.
target_root() {
    local sdl gtest
    private_apt_update
    sdl=$(private_apt apt-cache policy libsdl2-dev | sed -n 's/^ *Candidate: //p')
    gtest=$(private_apt apt-cache policy libgtest-dev | sed -n 's/^ *Candidate: //p')
    TARGET_ROOT="$CACHE/s390x-root-sdl2-$sdl-gtest-$gtest"
    [ -d "$TARGET_ROOT" ] && return 0
    echo "Unpacking Debian's s390x SDL2 $sdl and GoogleTest $gtest"
    local debs
    debs=$(mktemp -d)
    # libSDL2, the C++ runtime and what they load, with no essential packages; the headers
    # without their own dependencies, which only a native s390x build would need.
    private_apt apt-get -qq -y -d --no-install-recommends -o pkgCacheGen::Essential=none \
        -o "Dir::Cache::archives=$debs" install libsdl2-2.0-0 libstdc++6 libgtest-dev >/dev/null
    (cd "$debs" && private_apt apt-get -qq download libsdl2-dev >/dev/null)
    rm -rf "$TARGET_ROOT.partial"
    local deb
    for deb in "$debs"/*.deb; do
        dpkg-deb -x "$deb" "$TARGET_ROOT.partial"
    done
    mkdir -p "$TARGET_ROOT.partial/usr/bin"  # SDL's CMake file checks that it exists
    rm -rf "$debs"
    mv "$TARGET_ROOT.partial" "$TARGET_ROOT"
}

target_root
export NEWTON_TARGET_ROOT=$TARGET_ROOT
build_preset s390x
run_ctest --preset s390x
