#!/usr/bin/env bash
# Cross-builds for another Linux architecture with Debian's cross-compiler, against Debian's
# packages for that architecture unpacked (not installed) into a folder of the cache, keyed by
# their versions, and runs what it built under qemu-user. Nothing is installed for the other
# architecture, and the machine's apt and dpkg configuration stay as they are.
#   bash scripts/cross.sh s390x          the unit and SDL-layer tests on big-endian s390x: the
#                                        pixel format test there proves that SDL reads the
#                                        picture's colours right on the other byte order
#   bash scripts/cross.sh arm64          the same on arm64 (Raspberry Pi 4 and 5, ARM laptops)
#   bash scripts/cross.sh arm64 window   then the arm64 program itself, through the real-window
#                                        tests, on the desktops of the table of desktops that
#                                        run it on this release (label foreign)
#   bash scripts/cross.sh arm64 package  then build/arm64/newton-fractal_<version>_arm64.deb,
#                                        its dependencies computed for arm64, checked by lintian
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

arch=${1:-}
shift || true
case "$arch" in
s390x) triplet=s390x-linux-gnu qemu=qemu-s390x ;;
arm64) triplet=aarch64-linux-gnu qemu=qemu-aarch64 ;;
*)
    echo "usage: bash scripts/cross.sh s390x|arm64 [window] [package]" >&2
    exit 2
    ;;
esac
export APT_ARCH=$arch
need_packages cmake make "g++-$triplet" qemu-user dpkg-dev

# The packages the build links and runs with, unpacked into one folder: libSDL2, the C++ runtime
# and what they load, GoogleTest, and SDL's headers; on arm64 also Mesa's OpenGL and EGL, which
# SDL loads at run time for the program's real window (GLX on X11, EGL on Wayland). Sets
# TARGET_ROOT.
target_root() {
    private_apt_update
    local sdl gtest packages=(libsdl2-2.0-0 libstdc++6 libgtest-dev)
    sdl=$(candidate_version libsdl2-dev)
    gtest=$(candidate_version libgtest-dev)
    TARGET_ROOT="$CACHE/$arch-root-sdl2-$sdl-gtest-$gtest"
    if [ "$arch" = arm64 ]; then
        packages+=(libgl1 libglx-mesa0 libegl1 libegl-mesa0 libgl1-mesa-dri)
        TARGET_ROOT+="-mesa-gl-egl-$(candidate_version libgl1-mesa-dri)"
    fi
    [ -d "$TARGET_ROOT" ] || echo "Unpacking Debian's $arch packages: ${packages[*]}"
    cache_entry "$TARGET_ROOT" unpack_packages "${packages[@]}" --bare libsdl2-dev
}

target_root
export NEWTON_TARGET_ROOT=$TARGET_ROOT
build_preset "$arch"
run_ctest --preset "$arch"

for step in "$@"; do
    case "$step" in
    window)
        # The real-window tests, with this build's program run under qemu-user, on this
        # release's desktops for it. What it runs is named for that one ctest run, and written
        # down for bench/measure.sh.
        need_packages "${RUN_PACKAGES[@]}"
        desktops=$(release_desktops foreign)
        [ -n "$desktops" ] || { echo "FAIL: no desktop runs the $arch build on this release" >&2; exit 1; }
        build_preset release
        printf 'NEWTON_FOREIGN_PROGRAM=%q\nNEWTON_FOREIGN_ROOT=%q\nNEWTON_FOREIGN_EMULATOR=%q\n' \
            "$ROOT/build/$arch/newton-fractal" "$TARGET_ROOT" "$qemu" >"$ROOT/build/$arch/emulated.env"
        (set -a && source "$ROOT/build/$arch/emulated.env" &&
            run_ctest --preset release -L foreign -R "^window_($(echo $desktops | tr ' -' '|_'))\$")
        ;;
    package)
        # dpkg-shlibdeps reads the unpacked packages' symbols files (gathered by
        # unpack_packages) to name what the binary needs on this architecture.
        need_packages lintian
        work=$(mktemp -d)
        mkdir "$work/debian"
        printf 'Source: newton-fractal\n\nPackage: newton-fractal\nArchitecture: %s\n' "$arch" \
            >"$work/debian/control"
        # DEB_HOST_ARCH makes it search that architecture's library folders.
        depends=$(cd "$work" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O -S"$TARGET_ROOT" \
            "$ROOT/build/$arch/newton-fractal" 2> >(grep -v "should already be installed" >&2) |
            sed -n 's/^shlibs:Depends=//p')
        rm -rf "$work"
        [ -n "$depends" ] || { echo "FAIL: no dependencies computed" >&2; exit 1; }
        build_preset "$arch" -DNEWTON_DEBIAN_DEPENDS="$depends"
        (cd "$ROOT/build/$arch" && cpack -G DEB >/dev/null)
        deb=$(ls "$ROOT/build/$arch"/newton-fractal_*_"$arch".deb)
        echo "$deb: Depends: $(dpkg-deb -f "$deb" Depends)"
        report=$(lintian "$deb" 2>&1 | grep -v "running with root privileges" || true)
        [ -z "$report" ] || { echo "FAIL: lintian: $report" >&2; exit 1; }
        echo "ok: lintian"
        ;;
    *)
        echo "unknown step: $step" >&2
        exit 2
        ;;
    esac
done
