#!/usr/bin/env bash
# The README's build line on a user's own system (tests/releases/control's user-build): only
# CMake, a compiler and SDL2, installed as apt installs them. It must build the program and say
# that it left the tests out; the program goes to the artifacts.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq cmake g++ libsdl2-dev >/dev/null
cmake --preset release >configure.log || { cat configure.log; exit 1; }
grep 'Tests not built: GoogleTest not found' configure.log
cmake --build --preset release >build.log || { cat build.log; exit 1; }
cp build/release/newton-fractal "$AUTOPKGTEST_ARTIFACTS/"
