#!/usr/bin/env bash
# The release's Debian packages, built once from the clone in its testbed, as autopkgtest runs it
# there (tests/releases/control): dpkg-buildpackage, whose build runs the fast suite. The source
# and binary packages and the build's log go to the artifacts, for the release's other tests to
# install and check.
set -euo pipefail
# The tree is autopkgtest's copy, which is not root's.
git config --global --add safe.directory "$PWD"
source scripts/common.sh
build_package "$AUTOPKGTEST_TMP/package"
cp "$AUTOPKGTEST_TMP"/package/newton-fractal_* "$AUTOPKGTEST_TMP/package/build.log" \
    "$AUTOPKGTEST_ARTIFACTS/"
ls "$AUTOPKGTEST_ARTIFACTS"
