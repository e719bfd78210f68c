#!/usr/bin/env bash
# Runs the tests in a root of each Debian release, so that everything they need is installed
# there and not on the machine. Each release has a root provisioned once and cached: made with
# mmdebstrap from Debian's archive with the suites a default install has (the release, its
# updates and its security updates), upgraded, then the README's run command (`bash
# scripts/run.sh`, no display: it installs, builds and saves the picture) as a new user takes it,
# then every package the release's tests need. Each run gets a fresh copy of it (an overlay: the
# cached root is not written), a git clone of the commit under test, `bash scripts/run.sh` again
# and `bash scripts/test.sh` with the run's scope. Needs root (the test command runs it with sudo
# otherwise).
#   bash scripts/releases.sh [SUITE...]         default: bookworm (Debian 12), trixie (Debian 13)
#                                               and testing
#   NEWTON_SCOPE=release|desktops|all           what test.sh runs in each (default release); with
#                                               all, Debian 12's root runs the whole test command
#                                               and the others the release build and desktops;
#                                               with roots, only makes the roots
#   NEWTON_COMMIT=REV                           runs commit REV instead of the work tree (HEAD
#                                               with its uncommitted changes to tracked files)
#   NEWTON_REFRESH=1                            makes the cached base systems and roots anew
#   NEWTON_MEASURE=N                            also runs bench/measure.sh N times in each, and
#                                               shows what its SDL does with no window to be had
# A root is keyed by scripts/packages.sh and by the dates of its release's archive: a change to
# either makes a new one, and a root that no run has used for a day is removed. The packages that roots
# download are kept beside them, in $CACHE/releases/. A run's root lives in /var/tmp, in a mount
# and PID namespace of its own: whatever way the run ends (Ctrl-C and SIGTERM included), its
# mounts and every process started in it end with it, and the folder is then removed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

[ "$(id -u)" -eq 0 ] || { echo "releases.sh makes chroots: run it as root" >&2; exit 1; }
export MIRROR=http://deb.debian.org/debian SECURITY=http://deb.debian.org/debian-security
# The release whose root runs the stages that prove something once, not per release.
ONCE=bookworm

# The scope that test.sh runs with in SUITE's root.
suite_scope() {
    local suite=$1 scope=${NEWTON_SCOPE:-release}
    if [ "$scope" = all ] && [ "$suite" != "$ONCE" ]; then
        scope=desktops
    fi
    echo "$scope"
}

# The packages that SUITE's root is provisioned with: those of its whole test command.
suite_packages() {
    local packages=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DESKTOP_PACKAGES[@]}")
    if [ "$1" = "$ONCE" ]; then
        packages+=("${CROSS_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
                   "${BROWSER_PACKAGES[@]}")
    elif [ -n "$(release_desktops foreign "$1" 2>/dev/null)" ]; then
        # The arm64 build on the release's desktops for it (scripts/cross.sh arm64 window).
        packages+=(g++-aarch64-linux-gnu qemu-user)
    fi
    echo "${packages[@]}"
}

# Mounts what programs in the chroot ROOT need of the machine: /proc, /sys, /dev, and the
# release's package downloads.
mount_system() {
    local suite=$1 root=$2 dir
    mkdir -p "$root/proc"
    mount -t proc proc "$root/proc"
    for dir in sys dev dev/pts dev/shm; do
        mkdir -p "$root/$dir"
        mount --bind "/$dir" "$root/$dir"
    done
    mkdir -p "$CACHE/releases/$suite-archives/partial"
    mount --bind "$CACHE/releases/$suite-archives" "$root/var/cache/apt/archives"
}

# Clones COMMIT into the chroot ROOT, at /root/newton-fractal, for WHAT (the words of its
# failure: the provisioning or the run).
clone_into() {
    local root=$1 commit=$2 what=$3
    git clone --quiet "$ROOT" "$root/root/newton-fractal"
    git -C "$root/root/newton-fractal" checkout --quiet "$commit" ||
        { echo "no commit $commit in the clone for $what" >&2; return 1; }
}

# Runs the bash COMMANDS in the chroot ROOT, in the clone, with a clean environment and the
# settings of the run.
in_chroot() {
    local root=$1 commands=$2
    chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        CI="${CI:-}" NEWTON_MEASURE="${NEWTON_MEASURE:-}" NEWTON_IN_ROOT=1 \
        bash -c "set -eo pipefail; cd /root/newton-fractal; $commands"
}

# Inside a namespace (pid 1 there): unpacks the base system BASE into ROOT and provisions it
# with the packages of SUITE, as a new user would start.
provision_in_namespace() {
    local suite=$1 base=$2 root=$3 commit=$4
    flock -s "$(dirname "$base").lock" tar -C "$root" -xf "$base"
    chmod 755 "$root"  # a folder of the cache: its users other than root reach their files
    mount_system "$suite" "$root"
    clone_into "$root" "$commit" "the root's provisioning"
    in_chroot "$root" "
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get dist-upgrade -y -qq >/dev/null
        bash scripts/run.sh
        test -s newton-fractal.png
        source scripts/common.sh
        need_packages $(suite_packages "$suite")
        need_known_packages \"\${TITLE_BAR_PACKAGES[@]}\" \"\${LABWC_PACKAGES[@]}\""
    rm -rf "$root/root/newton-fractal" "$root/var/cache/newton-fractal"
}

# Inside a namespace: the README's build line on a user's own system, the base system BASE of
# SUITE unpacked in FOLDER/user with only CMake, a compiler and SDL2 installed as apt installs
# them (recommendations included). It must build the program and say that it left the tests out.
# The program is copied to FOLDER/root/root/user-build for the tests to run.
user_build() {
    local suite=$1 base=$2 folder=$3 commit=$4
    local user=$folder/user start=$SECONDS
    mkdir -p "$user"
    flock -s "$(dirname "$base").lock" tar -C "$user" -xf "$base"
    mount_system "$suite" "$user"
    clone_into "$user" "$commit" "the user's build"
    echo "The README's build line with only cmake g++ libsdl2-dev"
    in_chroot "$user" "
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq cmake g++ libsdl2-dev >/dev/null
        cmake --preset release >configure.log || { cat configure.log; exit 1; }
        grep 'Tests not built: GoogleTest not found' configure.log
        cmake --build --preset release >build.log || { cat build.log; exit 1; }"
    echo "The user's build took $((SECONDS - start)) s"
    mkdir -p "$folder/root/root/user-build"
    cp "$user/root/newton-fractal/build/release/newton-fractal" "$folder/root/root/user-build/"
}

# Inside a namespace (pid 1 there): a fresh copy of the provisioned root LOWER in FOLDER, the
# clone of COMMIT in it and the README's commands; every step that fails ends it. Where the
# whole test command runs, the program of a user's own build (user_build) must draw the picture
# and close as the product does.
test_in_namespace() {
    local suite=$1 lower=$2 folder=$3 commit=$4 summary=$5 base=$6
    local root=$folder/root
    mkdir -p "$folder/upper" "$folder/work" "$root"
    mount -t overlay overlay -o "lowerdir=$lower,upperdir=$folder/upper,workdir=$folder/work" "$root"
    mount_system "$suite" "$root"
    # The cache of what the scripts build outside the clone, shared with other runs.
    mkdir -p "$root/var/cache/newton-fractal"
    mount --bind "$CACHE" "$root/var/cache/newton-fractal"
    clone_into "$root" "$commit" "the run"
    local scope
    scope=$(suite_scope "$suite")
    echo "== Debian $suite ($scope): $(git -C "$ROOT" log -1 --format='%h %s' "$commit" | cut -c1-60)"
    [ "$scope" != all ] || user_build "$suite" "$base" "$folder" "$commit"
    local status=0
    in_chroot "$root" "
        . /etc/os-release
        echo \"\$PRETTY_NAME\"
        bash scripts/run.sh
        test -s newton-fractal.png
        bash scripts/test.sh $scope
        if [ -d /root/user-build ]; then
            echo 'The program built with only cmake g++ libsdl2-dev, on X11'
            NEWTON_PROGRAM=/root/user-build/newton-fractal build/release/tests/window_tests \\
                --gtest_filter='On/Picture.*/x11:On/Close.*/x11' | tee build/user-build.log
            grep -q '^\\[  PASSED  \\] [1-9]' build/user-build.log
        fi
        if [ -n \"\${NEWTON_MEASURE:-}\" ]; then
            RUNS=\$NEWTON_MEASURE bash bench/measure.sh
            build/release/tests/window_tests --gtest_filter=Headless/* | grep 'SDL  '
        fi" || status=$?
    # The SDL each desktop ran on, for the summary.
    local seen
    for seen in "$root"/root/newton-fractal/build/release/sdl-seen-*.txt; do
        [ ! -f "$seen" ] || echo "$suite $(cat "$seen")" >>"$summary"
    done
    return "$status"
}

case "${1:-}" in
--provision)
    shift
    provision_in_namespace "$@"
    exit
    ;;
--test)
    shift
    test_in_namespace "$@"
    exit
    ;;
esac

need_packages "${MACHINE_PACKAGES[@]}"
# The work tree: HEAD, or a commit of its uncommitted changes to tracked files.
if [ -n "${NEWTON_COMMIT:-}" ]; then
    COMMIT=$(git -C "$ROOT" rev-parse --verify --quiet "$NEWTON_COMMIT^{commit}" ||
        echo "$NEWTON_COMMIT")
elif [ -n "$(git -C "$ROOT" status --porcelain --untracked-files=no)" ]; then
    COMMIT=$(git -C "$ROOT" -c user.name=newton-fractal -c user.email=tests@localhost stash create)
    echo "Testing the work tree's uncommitted changes as $COMMIT"
else
    COMMIT=$(git -C "$ROOT" rev-parse HEAD)
fi
suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(bookworm trixie testing)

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

# The dates of SUITE's archive: of its release, updates and security updates.
archive_dates() {
    local suite=$1 url release
    release=$(mktemp)
    for url in "$MIRROR/dists/$suite" "$MIRROR/dists/$suite-updates" \
        "$SECURITY/dists/$suite-security"; do
        if /usr/lib/apt/apt-helper -qq download-file "$url/InRelease" "$release" >/dev/null 2>&1; then
            echo "$url $(sed -n 's/^Date: //p' "$release" | head -n 1)"
        else
            echo "$url none"
        fi
        rm -f "$release"
    done
}

# Makes the root of SUITE at FOLDER from the base system BASE and the scripts of COMMIT, in a
# namespace of its own.
make_root() {
    local suite=$1 base=$2 commit=$3 folder=$4
    unshare --mount --pid --fork --kill-child --propagation private \
        bash "$ROOT/scripts/releases.sh" --provision "$suite" "$base" "$folder" "$commit"
}

# The cached provisioned root of SUITE, keyed by its packages and its archive's dates. Each use
# stamps it; the suite's roots that no run has used for a day go, unless a run still uses them
# (another clone, with other package lists, may be using its own). Sets LOWER.
provisioned_root() {
    local suite=$1 key old
    key=$( (cat "$ROOT/scripts/packages.sh"; suite_packages "$suite"; archive_dates "$suite") |
        sha256sum | cut -c1-16)
    LOWER="$CACHE/releases/$suite-root-$key"
    if [ ! -e "$LOWER" ] || [ -n "${NEWTON_REFRESH:-}" ]; then
        echo "Making a $suite root: its packages and the README's run command (minutes, once)"
    fi
    CACHE_ANEW=${NEWTON_REFRESH:-} cache_entry "$LOWER" make_root "$suite" "$BASE" "$COMMIT" || return 1
    touch "$LOWER.lock"
    local stamp
    while read -r stamp; do
        old=${stamp%.lock}
        [ "$old" != "$LOWER" ] || continue
        flock -n -x "$stamp" rm -rf --one-file-system "$old" && rm -f "$stamp" || true
    done < <(find "$CACHE/releases" -maxdepth 1 -name "$suite-root-*.lock" -mtime +0)
}

# A fresh copy of SUITE's root in its own namespaces; the folder is removed once they are gone.
# Called after ||, where bash stops nothing that fails: each step is checked here, and the run
# inside is a process of its own, which stops at its first failing step.
test_release() {
    local suite=$1 status=0
    ROOT_DIR=$(mktemp -d "/var/tmp/newton-fractal-$suite.XXXXXX") || return 1
    # A shared lock, held until the script ends, keeps the root from being removed as an old
    # one while the run uses it.
    exec {lock}>"$LOWER.lock"
    flock -s "$lock"
    unshare --mount --pid --fork --kill-child --propagation private \
        bash "$ROOT/scripts/releases.sh" --test "$suite" "$LOWER" "$ROOT_DIR" "$COMMIT" \
        "$SUMMARY" "$BASE" &
    NAMESPACE_PID=$!
    wait "$NAMESPACE_PID" || status=$?
    NAMESPACE_PID=
    remove_root || status=1
    [ "$status" -eq 0 ] || echo "$suite: FAILED with status $status" >>"$SUMMARY"
    return "$status"
}

# Removes the run's folder once its namespace has ended. The namespace's mounts are private to
# it and end with it; a mount of the chroot's that shows here would mean that it reached the
# machine's own namespace (its propagation not private): never delete through one.
remove_root() {
    [ -n "${ROOT_DIR:-}" ] || return 0
    if [ -n "${NAMESPACE_PID:-}" ]; then
        # unshare ignores SIGTERM and SIGINT while it waits; its death kills its child, pid 1 of
        # the namespace, and so every process in it.
        kill -KILL "$NAMESPACE_PID" 2>/dev/null || true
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
    if provisioned_root "$suite"; then
        [ "${NEWTON_SCOPE:-}" = roots ] || test_release "$suite" || failed=1
    else
        echo "$suite: FAILED to make its root" >>"$SUMMARY"
        failed=1
    fi
done
echo "== SDL on each release and desktop:"
cat "$SUMMARY"
exit "$failed"
