#!/usr/bin/env bash
# The test command of SCOPE (release or desktops; once with one STAGE) in a release's
# testbed, as autopkgtest runs it there (tests/releases/control): the README's run command, then
# scripts/test.sh. What the desktops ran on goes to the artifacts.
#   bash tests/releases/in-testbed.sh SCOPE [STAGE]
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

# The stages that prove something once share one testbed and tree: the first of them runs the
# run command, and the next find its picture there.
if [ "$scope" != once ] || [ ! -s newton-fractal.png ]; then
    bash scripts/run.sh
    test -s newton-fractal.png
fi
bash scripts/test.sh "$@"
# The benchmarks on every desktop, once for each release's desktops.
if [ -n "${NEWTON_MEASURE:-}" ] && [ "$scope" != once ]; then
    RUNS=$NEWTON_MEASURE bash bench/measure.sh
    build/release/tests/window_tests --gtest_filter=Headless/* | grep 'SDL  '
fi
