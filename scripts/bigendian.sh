#!/usr/bin/env bash
# Builds the unit and SDL-layer tests for s390x, a big-endian machine, with Debian's
# cross-compiler and runs them under qemu-user: the pixel format test there proves that SDL
# reads the picture's colours right on the other byte order. Debian's s390x SDL2 and GoogleTest
# are unpacked (not installed) into a folder of the cache, keyed by their versions.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

need_packages cmake make g++-s390x-linux-gnu qemu-user dpkg-dev
export APT_ARCH=s390x

# The s390x packages that the tests link and run with, unpacked into one folder of the cache
# under their versions: libSDL2, the C++ runtime and what they load, and the headers. Sets
# TARGET_ROOT.
target_root() {
    private_apt_update
    local sdl gtest
    sdl=$(candidate_version libsdl2-dev)
    gtest=$(candidate_version libgtest-dev)
    TARGET_ROOT="$CACHE/s390x-root-sdl2-$sdl-gtest-$gtest"
    [ -d "$TARGET_ROOT" ] || echo "Unpacking Debian's s390x SDL2 $sdl and GoogleTest $gtest"
    cache_entry "$TARGET_ROOT" unpack_packages libsdl2-2.0-0 libstdc++6 libgtest-dev \
        --bare libsdl2-dev
}

target_root
export NEWTON_TARGET_ROOT=$TARGET_ROOT
build_preset s390x
run_ctest --preset s390x
