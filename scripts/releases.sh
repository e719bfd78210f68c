#!/usr/bin/env bash
# Runs the README's two commands, as a new user would, on other Debian releases: for each, a
# fresh chroot made from Debian's archive with the suites a default install of that release has
# (the release, its updates and its security updates), a git clone of the commit under test
# (HEAD) inside it, then `bash scripts/run.sh` (no display: the picture is saved to a PNG) and
# `bash scripts/test.sh release` (the release build with the unit, SDL-layer, X11, Wayland and
# install tests). Needs root (the test command runs it with sudo otherwise).
#   bash scripts/releases.sh [SUITE...]        default: trixie (Debian 13) and testing
#   NEWTON_REFRESH=1 bash scripts/releases.sh  makes the cached base systems anew
#   NEWTON_MEASURE=N bash scripts/releases.sh  also runs bench/measure.sh N times in each, and
#                                              shows what its SDL does with no window to be had
#   NEWTON_COMMIT=REV bash scripts/releases.sh runs commit REV instead of HEAD
#   NEWTON_SCOPE=all bash scripts/releases.sh  runs the whole test command in each
# Each release's minimal base system (mmdebstrap) is cached as a tarball, and the packages its
# chroots download are kept beside it, in $CACHE/releases/. Each chroot lives in /var/tmp while
# it runs, in a mount and PID namespace of its own: whatever way its run ends (Ctrl-C and SIGTERM
# included), its mounts and every process started in it end with it, and the folder is then
# removed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

[ "$(id -u)" -eq 0 ] || { echo "releases.sh makes chroots: run it as root" >&2; exit 1; }
export MIRROR=http://deb.debian.org/debian SECURITY=http://deb.debian.org/debian-security

# Inside the namespace (pid 1 there): unpacks the base system BASE into ROOT, mounts what the
# tests need, clones COMMIT and runs the README's commands; every step that fails ends it.
in_namespace() {
    local suite=$1 base=$2 root=$3 commit=$4 summary=$5
    # Shared with other readers; a run that makes the base system anew waits for them.
    flock -s "$(dirname "$base").lock" tar -C "$root" -xf "$base"
    mkdir -p "$root/proc" "$root/sys" "$root/dev"
    mount -t proc proc "$root/proc"
    local dir
    for dir in sys dev dev/pts dev/shm; do
        mkdir -p "$root/$dir"
        mount --bind "/$dir" "$root/$dir"
    done
    mkdir -p "$CACHE/releases/$suite-archives/partial"
    mount --bind "$CACHE/releases/$suite-archives" "$root/var/cache/apt/archives"
    git clone --quiet "$ROOT" "$root/root/newton-fractal"
    git -C "$root/root/newton-fractal" checkout --quiet "$commit" ||
        { echo "no commit $commit in the clone" >&2; return 1; }
    echo "== Debian $suite: the README's commands on $(git -C "$ROOT" log -1 --format='%h %s' "$commit" | cut -c1-60)"
    local status=0
    chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        CI="${CI:-}" NEWTON_MEASURE="${NEWTON_MEASURE:-}" SCOPE="${NEWTON_SCOPE:-release}" \
        bash -c 'set -e
            cd /root/newton-fractal
            . /etc/os-release
            echo "$PRETTY_NAME"
            bash scripts/run.sh
            test -s newton-fractal.png
            if [ "$SCOPE" = all ]; then bash scripts/test.sh; else bash scripts/test.sh release; fi
            if [ -n "${NEWTON_MEASURE:-}" ]; then
                RUNS=$NEWTON_MEASURE bash bench/measure.sh
                build/release/tests/window_tests --gtest_filter=Headless/* | grep "SDL  "
            fi' || status=$?
    # The SDL each desktop ran on, for the summary.
    local seen
    for seen in "$root"/root/newton-fractal/build/release/sdl-seen-*.txt; do
        [ ! -f "$seen" ] || echo "$suite $(cat "$seen")" >>"$summary"
    done
    return "$status"
}

if [ "${1:-}" = --in-namespace ]; then
    shift
    in_namespace "$@"
    exit
fi

need_packages mmdebstrap git util-linux
COMMIT=$(git -C "$ROOT" rev-parse --verify --quiet "${NEWTON_COMMIT:-HEAD}^{commit}" ||
    echo "${NEWTON_COMMIT:-HEAD}")
suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(trixie testing)

# A minbase system of SUITE with git and certificates, made into FOLDER/base.tar; its apt sources
# are the ones it was made from.
make_base() {
    local suite=$1 folder=$2
    # Testing's Release file may be past its Valid-Until in a snapshot of the archive.
    mmdebstrap --quiet --mode=root --variant=minbase --include=git,ca-certificates \
        --aptopt='Acquire::Check-Valid-Until "false"' "$suite" "$folder/base.tar" \
        "deb $MIRROR $suite main" "deb $MIRROR $suite-updates main" \
        "deb $SECURITY $suite-security main"
}

# The cached base system of SUITE. Sets BASE.
base_system() {
    local suite=$1
    local folder="$CACHE/releases/$suite-base"
    BASE="$folder/base.tar"
    [ -e "$folder" ] && [ -z "${NEWTON_REFRESH:-}" ] || echo "Making a $suite base system"
    CACHE_ANEW=${NEWTON_REFRESH:-} cache_entry "$folder" make_base "$suite"
}

# A fresh chroot of SUITE, from BASE, in its own namespaces; the folder is removed once they are
# gone. Called after ||, where bash stops nothing that fails: each step is checked here, and the
# run inside is a process of its own, which stops at its first failing step.
test_release() {
    local suite=$1 status=0
    ROOT_DIR=$(mktemp -d "/var/tmp/newton-fractal-$suite.XXXXXX") || return 1
    unshare --mount --pid --fork --kill-child --propagation private \
        bash "$ROOT/scripts/releases.sh" --in-namespace "$suite" "$BASE" "$ROOT_DIR" "$COMMIT" \
        "$SUMMARY" &
    NAMESPACE_PID=$!
    wait "$NAMESPACE_PID" || status=$?
    NAMESPACE_PID=
    remove_root || status=1
    [ "$status" -eq 0 ] || echo "$suite: FAILED with status $status" >>"$SUMMARY"
    return "$status"
}

# Removes the chroot folder once its namespace has ended. The namespace's mounts are private to
# it and end with it; a mount of the chroot's that shows here would mean that it reached the
# machine's own namespace (its propagation not private): never delete through one.
remove_root() {
    [ -n "${ROOT_DIR:-}" ] || return 0
    if [ -n "${NAMESPACE_PID:-}" ]; then
        kill "$NAMESPACE_PID" 2>/dev/null || true
        wait "$NAMESPACE_PID" 2>/dev/null || true
    fi
    if grep -q " $ROOT_DIR/" /proc/mounts; then
        echo "still mounted in $ROOT_DIR; left in place" >&2
        return 1
    fi
    rm -rf --one-file-system "$ROOT_DIR"
    ROOT_DIR=
}

SUMMARY=$(mktemp)
# Ctrl-C or SIGTERM ends the run as a failure would: the chroot goes with it.
trap 'remove_root; rm -f "$SUMMARY"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
failed=0
for suite in "${suites[@]}"; do
    base_system "$suite"
    test_release "$suite" || failed=1
done
echo "== SDL on each release and desktop:"
cat "$SUMMARY"
exit "$failed"
