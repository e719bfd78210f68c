#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

need_packages "${RUN_PACKAGES[@]}"
build_preset release
exec "$ROOT/build/release/newton-fractal"
