#!/usr/bin/env bash
# The test command of SCOPE (release, desktops, all or once) in a release's testbed, as autopkgtest
# runs it there (tests/releases/control): the README's run command, then scripts/test.sh. With
# once, the program of a user's own build, which the run copied in, must draw the picture and
# close as the product does. What the desktops ran on goes to the artifacts.
set -euo pipefail
scope=$1
# The tree is autopkgtest's copy, which is not root's.
git config --global --add safe.directory "$PWD"
export NEWTON_IN_ROOT=1
[ ! -f /etc/ssl/machine-ca-certificates.crt ] ||
    export NEWTON_MACHINE_CA=/etc/ssl/machine-ca-certificates.crt
. /etc/os-release
echo "$PRETTY_NAME"
source scripts/common.sh

bash scripts/run.sh
test -s newton-fractal.png
bash scripts/test.sh "$scope"
if [ -x /root/user-build/newton-fractal ]; then
    echo 'The program built with only cmake g++ libsdl2-dev, on X11'
    x11=$(desktops names label=window can=x11 | head -n 1)
    NEWTON_PROGRAM=/root/user-build/newton-fractal build/release/tests/window_tests \
        --gtest_filter="On/Picture.*/$x11:On/Close.*/$x11" | tee build/user-build.log
    grep -q '^\[  PASSED  \] [1-9]' build/user-build.log
fi
if [ -n "${NEWTON_MEASURE:-}" ]; then
    RUNS=$NEWTON_MEASURE bash bench/measure.sh
    build/release/tests/window_tests --gtest_filter=Headless/* | grep 'SDL  '
fi
