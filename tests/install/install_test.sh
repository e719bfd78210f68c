#!/usr/bin/env bash
# Installs the program as a user would, into a temporary root, and checks what lands there and
# that the installed binary starts and draws its complete picture under Xvfb:
#   1. cmake --install into a prefix;
#   2. the Debian package from cpack, unpacked with dpkg -x, and its computed dependencies.
# Usage: install_test.sh BUILD_DIR XWINDOW
set -euo pipefail
build=$1
xwindow=$2
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"

tmp=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The files of an installed tree under PREFIX, and a run of its binary.
check_tree() {
    local prefix=$1
    local desktop="$prefix/share/applications/newton-fractal.desktop"
    local icon="$prefix/share/icons/hicolor/256x256/apps/newton-fractal.png"
    [ -x "$prefix/bin/newton-fractal" ] || fail "no executable $prefix/bin/newton-fractal"
    [ -f "$desktop" ] || fail "no desktop entry $desktop"
    desktop-file-validate "$desktop" || fail "desktop entry does not validate"
    grep -qx "Name=Newton fractal" "$desktop" || fail "desktop entry has another name"
    grep -qx "Exec=newton-fractal" "$desktop" || fail "desktop entry runs something else"
    file "$icon" | grep -q "PNG image data, 256 x 256" || fail "icon is not a 256 x 256 PNG"

    drive_program "$prefix/bin/newton-fractal" "$xwindow" wait close >/dev/null ||
        fail "installed binary did not draw its picture and end with status 0"
    echo "ok: $prefix"
}

start_xvfb

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
check_tree "$tmp/prefix"

(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null)
deb=$(ls "$tmp"/newton-fractal_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libsdl2-2.0-0 libc6 libstdc++6 libgl1-mesa-dri; do
    [[ "$depends" == *"$needed"* ]] || fail "package does not depend on $needed: $depends"
done
dpkg -x "$deb" "$tmp/root"
check_tree "$tmp/root/usr"
