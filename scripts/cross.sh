#!/usr/bin/env bash
# Cross-builds for another Linux architecture with Debian's cross-compiler, against Debian's
# packages for that architecture installed beside the machine's own (dpkg's multiarch, which the
# machine must have for that architecture; the test command's testbeds are made with it), and
# runs what it built under qemu-user.
#   bash scripts/cross.sh s390x          the unit and SDL-layer tests on big-endian s390x: the
#                                        pixel format test there proves that SDL reads the
#                                        picture's colours right on the other byte order
#   bash scripts/cross.sh arm64          the same on arm64 (Raspberry Pi 4 and 5, ARM laptops)
#   bash scripts/cross.sh arm64 window   then the arm64 program itself, through the real-window
#                                        tests, on the desktops of the table of desktops that
#                                        run it on this release (label foreign)
#   bash scripts/cross.sh arm64 package  then build/arm64/newton-fractal_<version>_arm64.deb,
#                                        cross-built the Debian way (dpkg-buildpackage -aarm64),
#                                        checked by lintian
#   bash scripts/cross.sh --untested ARCH [STEP...]
#                                        the same without the unit and SDL-layer tests, which
#                                        another run of the test command runs for ARCH
# A library that both architectures install must have the same version on both: where the
# archive's architectures are out of step, apt refuses the other architecture's packages, and
# this fails with apt's words until the archive catches up.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

untested=
[ "${1:-}" != --untested ] || { untested=1; shift; }
arch=${1:-}
shift || true
triplet=$(cross_triplet "$arch" 2>/dev/null) || {
    echo "usage: bash scripts/cross.sh [--untested] s390x|arm64 [window] [package]" >&2
    exit 2
}
qemu=qemu-${triplet%%-*}  # qemu-user names its emulators after the triplet's processor
dpkg --print-foreign-architectures | grep -qx "$arch" || {
    echo "FAIL: dpkg has no $arch architecture for the build's packages; add it with:" >&2
    echo "  sudo dpkg --add-architecture $arch && sudo apt-get update" >&2
    exit 1
}
read -r -a packages <<<"$(cross_packages "$arch")"
need_packages "${packages[@]}"
build_preset "$arch"
[ -n "$untested" ] || run_ctest --preset "$arch"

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
        printf 'NEWTON_FOREIGN_PROGRAM=%q\nNEWTON_FOREIGN_EMULATOR=%q\n' \
            "$ROOT/build/$arch/newton-fractal" "$qemu" >"$ROOT/build/$arch/emulated.env"
        (set -a && source "$ROOT/build/$arch/emulated.env" &&
            run_ctest --preset release -L foreign -R "^window_($(echo $desktops | tr ' ' '|'))\$")
        ;;
    package)
        # The package as Debian cross-builds it: dpkg-buildpackage with the cross profile, its
        # build dependencies installed for arm64 beside the machine's own (multiarch), which
        # also names what the binary needs on arm64.
        need_packages lintian
        work=$(mktemp -d)
        copy_source "$work/source"
        DEBIAN_FRONTEND=noninteractive as_root env LC_ALL=C apt-get build-dep -y -qq \
            -o DPkg::Lock::Timeout="$APT_LOCK_SECONDS" -a "$arch" -P cross,nocheck \
            "$work/source" >"$work/build-dep.log" 2>&1 ||
            { cat "$work/build-dep.log" >&2; echo "FAIL: apt-get build-dep -a $arch" >&2; exit 1; }
        (cd "$work/source" && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -a"$arch" \
            -Pcross,nocheck -b -us -uc >"$work/build.log" 2>&1) ||
            { cat "$work/build.log" >&2; echo "FAIL: dpkg-buildpackage -a$arch" >&2; exit 1; }
        deb=$ROOT/build/$arch/newton-fractal_$(dpkg-parsechangelog -l "$ROOT/debian/changelog" -S Version)_$arch.deb
        mkdir -p "$ROOT/build/$arch"
        mv "$work/$(basename "$deb")" "$deb"
        rm -rf "$work"
        echo "$deb: Depends: $(dpkg-deb -f "$deb" Depends)"
        [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] ||
            { echo "FAIL: the package is not for $arch" >&2; exit 1; }
        lintian_clean "$deb"
        ;;
    *)
        echo "unknown step: $step" >&2
        exit 2
        ;;
    esac
done
