#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

need_packages "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

build_preset release
ctest --preset release
