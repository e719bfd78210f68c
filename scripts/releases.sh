#!/usr/bin/env bash
# Runs the README's two commands, as a new user would, on other Debian releases: for each, a
# fresh chroot made from Debian's archive with that release's own packages only, a git clone of
# the commit under test (HEAD) inside it, then `bash scripts/run.sh` (no display: the picture is
# saved to a PNG) and `bash scripts/test.sh release` (the release build with the unit, SDL-layer,
# X11, Wayland and install tests). Needs root (the test command runs it with sudo otherwise).
#   bash scripts/releases.sh [SUITE...]        default: trixie (Debian 13) and testing
#   NEWTON_REFRESH=1 bash scripts/releases.sh  makes the cached base systems anew
#   NEWTON_MEASURE=N bash scripts/releases.sh  also runs bench/measure.sh N times in each, and
#                                              shows what its SDL does with no window to be had
# Each release's minimal base system (mmdebstrap) is cached as a tarball, and the packages its
# chroots download are kept beside it, in $CACHE/releases/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

[ "$(id -u)" -eq 0 ] || { echo "releases.sh makes chroots: run it as root" >&2; exit 1; }
need_packages mmdebstrap git
MIRROR=http://deb.debian.org/debian
COMMIT=$(git -C "$ROOT" rev-parse HEAD)
suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(trixie testing)

# The cached base system of SUITE: minbase with git and certificates. Sets BASE.
base_system() {
    local suite=$1
    BASE="$CACHE/releases/$suite.tar"
    [ -f "$BASE" ] && [ -z "${NEWTON_REFRESH:-}" ] && return 0
    echo "Making a $suite base system"
    mkdir -p "$CACHE/releases"
    # Testing's Release file may be past its Valid-Until in a snapshot of the archive.
    mmdebstrap --quiet --mode=root --variant=minbase --include=git,ca-certificates \
        --aptopt='Acquire::Check-Valid-Until "false"' "$suite" "$BASE.partial.tar" \
        "deb $MIRROR $suite main"
    mv "$BASE.partial.tar" "$BASE"
}

# The chroot in use and what is mounted into it, newest last; cleaned up however the run ends.
CHROOT=
mounted=()
remove_chroot() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[$i]}" 2>/dev/null || true
    done
    mounted=()
    [ -n "$CHROOT" ] || return 0
    # Never delete through a mount that is still there (the machine's /dev, or the cache).
    if grep -q " $CHROOT/" /proc/mounts; then
        echo "still mounted in $CHROOT; left in place" >&2
    else
        rm -rf --one-file-system "$CHROOT"
    fi
    CHROOT=
}

bind() {
    mkdir -p "$2"
    mount --bind "$1" "$2"
    mounted+=("$2")
}

# Unpacks a fresh chroot of SUITE, runs the README's commands in it, and takes it away again.
test_release() {
    local suite=$1 root
    base_system "$suite"
    root=$(mktemp -d "/var/tmp/newton-fractal-$suite.XXXXXX")
    CHROOT=$root
    tar -C "$root" -xf "$BASE"
    mkdir -p "$root/proc" "$root/sys"
    mount -t proc proc "$root/proc" && mounted+=("$root/proc")
    bind /sys "$root/sys"
    bind /dev "$root/dev"
    bind /dev/pts "$root/dev/pts"
    bind /dev/shm "$root/dev/shm"
    mkdir -p "$CACHE/releases/$suite-archives/partial"
    bind "$CACHE/releases/$suite-archives" "$root/var/cache/apt/archives"
    git clone --quiet "$ROOT" "$root/root/newton-fractal"
    git -C "$root/root/newton-fractal" checkout --quiet "$COMMIT"
    echo "== Debian $suite: the README's commands on $(git -C "$ROOT" log -1 --format='%h %s' | cut -c1-60)"
    local status=0
    chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        CI="${CI:-}" NEWTON_MEASURE="${NEWTON_MEASURE:-}" bash -c 'set -e
            cd /root/newton-fractal
            . /etc/os-release
            echo "$PRETTY_NAME"
            bash scripts/run.sh
            test -s newton-fractal.png
            bash scripts/test.sh release
            if [ -n "${NEWTON_MEASURE:-}" ]; then
                RUNS=$NEWTON_MEASURE bash bench/measure.sh
                build/release/tests/window_tests --gtest_filter=Headless/* | grep "SDL  "
            fi' || status=$?
    # The SDL each desktop ran on, for the summary.
    local seen
    for seen in "$root"/root/newton-fractal/build/release/sdl-seen-*.txt; do
        [ -f "$seen" ] && echo "$suite $(cat "$seen")" >>"$SUMMARY"
    done
    [ "$status" -eq 0 ] || echo "$suite: FAILED with status $status" >>"$SUMMARY"
    remove_chroot
    return "$status"
}

SUMMARY=$(mktemp)
trap 'remove_chroot; rm -f "$SUMMARY"' EXIT
failed=0
for suite in "${suites[@]}"; do
    test_release "$suite" || failed=1
done
echo "== SDL on each release and desktop:"
cat "$SUMMARY"
exit "$failed"
