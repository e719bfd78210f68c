#!/usr/bin/env bash
# Runs the tests in a root of each Debian release, so that everything they need is installed
# there and not on the machine. Each release has a root provisioned once and cached: made with
# mmdebstrap from Debian's archive with the suites a default install has (the release, its
# updates and its security updates), upgraded, then the README's run command (`bash
# scripts/run.sh`, no display: it installs, builds and saves the picture) as a new user takes it,
# then every package the release's tests need. Each run gets a fresh copy of it (an overlay: the
# cached root is not written), brought up to date with the archive (as sbuild does), a git clone
# of the work tree under test, `bash scripts/run.sh` again and `bash scripts/test.sh` with the
# run's scope. Needs root (the test command runs it with sudo otherwise).
#   bash scripts/releases.sh [SUITE...]         default: bookworm (Debian 12), trixie (Debian 13)
#                                               and testing
#   NEWTON_SCOPE=release|desktops|all           what test.sh runs in each (default release); with
#                                               all, Debian 12's root runs the whole test command
#                                               and the others the release build and desktops;
#                                               with roots, only makes the roots
#   NEWTON_COMMIT=REV                           runs commit REV instead of the work tree (HEAD
#                                               with its uncommitted changes and its untracked
#                                               files that git does not ignore)
#   NEWTON_REFRESH=1                            makes the cached base systems and roots anew
#   NEWTON_MEASURE=N                            also runs bench/measure.sh N times in each, and
#                                               shows what its SDL does with no window to be had
# A base system and a root are keyed by everything that makes them (the scripts that provision a
# root, its package lists) and by the week: a change to either makes a new one, and one that no
# run has used for a day is removed. The packages that roots download are kept beside them, in
# $CACHE/releases/, without those the archive no longer has. A root, its base system and a run's
# root are each made in a mount and PID namespace of their own: whatever way the run ends (Ctrl-C
# and SIGTERM included), their mounts and every process started in them end with it, and their
# folders are then removed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

[ "$(id -u)" -eq 0 ] || { echo "releases.sh makes chroots: run it as root" >&2; exit 1; }
# Debian's archive and its security archive as this machine's apt sources name them (a local
# mirror or a proxy of the contributor's own included); each release's sources are made from them.
archive_of() {
    apt-get indextargets --no-release-info --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' |
        awk -v want="$1" '{ security = $2 ~ /-security$/ }
            want == "security" ? security : !security && $2 !~ /-(updates|backports)$/ { sub(/\/$/, "", $1); print $1; exit }'
}
MIRROR=$(archive_of main)
SECURITY=$(archive_of security)
[ -n "$MIRROR" ] && [ -n "$SECURITY" ] || {
    echo "FAIL: this machine's apt sources name no Debian archive and security archive to make the roots from" >&2
    exit 1
}
export MIRROR SECURITY
# The proxies that this machine's apt configuration names, as mmdebstrap's options: the roots'
# apt goes through them too (mmdebstrap keeps its options in the root's own configuration).
apt_proxy_options() {
    local scheme proxy
    for scheme in http https; do
        eval "$(apt-config shell proxy "Acquire::$scheme::Proxy")"
        [ -z "${proxy:-}" ] || echo "--aptopt=Acquire::$scheme::Proxy \"$proxy\";"
        proxy=
    done
}
mapfile -t APT_PROXY < <(apt_proxy_options)
# Fails with one line where the machine's archive lacks SUITE (a local mirror of some releases
# only), before mmdebstrap would fail at length.
archive_has_suite() {
    local suite=$1 release
    release=$(mktemp)
    /usr/lib/apt/apt-helper download-file "$MIRROR/dists/$suite/InRelease" "$release" \
        >/dev/null 2>&1 || {
        rm -f "$release"
        echo "FAIL: the archive of this machine's apt sources ($MIRROR) has no $suite" >&2
        return 1
    }
    rm -f "$release"
}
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
                   "${BROWSER_PACKAGES[@]}" "${WORKFLOW_PACKAGES[@]}")
    elif [ -n "$(release_desktops foreign "$1" 2>/dev/null)" ]; then
        # The arm64 build on the release's desktops for it (scripts/cross.sh arm64 window).
        packages+=(g++-aarch64-linux-gnu qemu-user)
    fi
    echo "${packages[@]}"
}

# Mounts what programs in the chroot ROOT need of the machine: /proc, /sys read-only, a /dev of
# its own with only the basic devices (as sbuild's and mmdebstrap's chroots have: no GPU, sound
# or input device of the machine, whose drivers would change what the desktops do), and the
# release's package downloads.
mount_system() {
    local suite=$1 root=$2 dir
    mkdir -p "$root/proc" "$root/sys" "$root/dev"
    mount -t proc proc "$root/proc"
    mount --bind /sys "$root/sys"
    mount -o remount,bind,ro "$root/sys"
    mount -t tmpfs -o mode=755,nosuid dev "$root/dev"
    for dir in null zero full random urandom tty; do
        touch "$root/dev/$dir"
        mount --bind "/dev/$dir" "$root/dev/$dir"
    done
    mkdir "$root/dev/pts" "$root/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=666,mode=620 devpts "$root/dev/pts"
    ln -s pts/ptmx "$root/dev/ptmx"
    mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
    ln -s /proc/self/fd "$root/dev/fd"
    ln -s /proc/self/fd/0 "$root/dev/stdin"
    ln -s /proc/self/fd/1 "$root/dev/stdout"
    ln -s /proc/self/fd/2 "$root/dev/stderr"
    mkdir -p "$CACHE/releases/$suite-archives/partial"
    mount --bind "$CACHE/releases/$suite-archives" "$root/var/cache/apt/archives"
}

# Clones COMMIT into the chroot ROOT, at /root/newton-fractal, for WHAT (the words of its
# failure: the provisioning or the run). A commit of the work tree is fetched from WORK_TREE_GIT.
clone_into() {
    local root=$1 commit=$2 what=$3 clone=$1/root/newton-fractal
    git clone --quiet "$ROOT" "$clone"
    [ -z "${WORK_TREE_GIT:-}" ] || git -C "$clone" fetch --quiet "$WORK_TREE_GIT" work-tree
    git -C "$clone" checkout --quiet "$commit" ||
        { echo "no commit $commit in the clone for $what" >&2; return 1; }
}

# Runs the bash COMMANDS in the chroot ROOT, in the clone, with a clean environment and the
# settings of the run.
in_chroot() {
    local root=$1 commands=$2
    chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        NEWTON_MEASURE="${NEWTON_MEASURE:-}" NEWTON_IN_ROOT=1 \
        bash -c "set -eo pipefail; cd /root/newton-fractal; $commands"
}

# Inside a namespace (pid 1 there): a minbase system of SUITE with git and certificates, made
# into FOLDER/base.tar, with mmdebstrap's temporary files in FOLDER; its apt sources are the ones
# it was made from.
make_base_in_namespace() {
    local suite=$1 folder=$2
    # Testing's Release file may be past its Valid-Until in a snapshot of the archive.
    TMPDIR=$folder mmdebstrap --quiet --mode=root --variant=minbase \
        --include=git,ca-certificates --aptopt='Acquire::Check-Valid-Until "false"' \
        "${APT_PROXY[@]}" "$suite" "$folder/base.tar" \
        "deb $MIRROR $suite main" "deb $MIRROR $suite-updates main" \
        "deb $SECURITY $suite-security main"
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
        source scripts/common.sh
        apt_get apt-get update -qq
        apt_get apt-get dist-upgrade -y -qq >/dev/null
        bash scripts/run.sh
        test -s newton-fractal.png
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
        source scripts/common.sh
        apt_get apt-get update -qq
        apt_get apt-get install -y -qq cmake g++ libsdl2-dev >/dev/null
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
    # The machine's trusted certificates (a proxy's own among them), for what the run fetches
    # from outside Debian's archive: the workflow's validator, from the npm registry.
    local machine_ca=""
    if [ -f /etc/ssl/certs/ca-certificates.crt ]; then
        machine_ca=/etc/ssl/machine-ca-certificates.crt
        cp /etc/ssl/certs/ca-certificates.crt "$root$machine_ca"
    fi
    local scope
    scope=$(suite_scope "$suite")
    echo "== Debian $suite ($scope): $(git -C "$ROOT" log -1 --format='%h %s' "$commit" | cut -c1-60)"
    [ "$scope" != all ] || user_build "$suite" "$base" "$folder" "$commit"
    local status=0
    in_chroot "$root" "
        export NEWTON_MACHINE_CA=$machine_ca
        . /etc/os-release
        echo \"\$PRETTY_NAME\"
        source scripts/common.sh
        $(declare -f bring_up_to_date)
        bring_up_to_date
        bash scripts/run.sh
        test -s newton-fractal.png
        bash scripts/test.sh $scope
        if [ -d /root/user-build ]; then
            echo 'The program built with only cmake g++ libsdl2-dev, on X11'
            x11=\$(desktops names label=window can=x11 | head -n 1)
            NEWTON_PROGRAM=/root/user-build/newton-fractal build/release/tests/window_tests \\
                --gtest_filter=\"On/Picture.*/\$x11:On/Close.*/\$x11\" | tee build/user-build.log
            grep -q '^\\[  PASSED  \\] [1-9]' build/user-build.log
        fi
        if [ -n \"\${NEWTON_MEASURE:-}\" ]; then
            RUNS=\$NEWTON_MEASURE bash bench/measure.sh
            build/release/tests/window_tests --gtest_filter=Headless/* | grep 'SDL  '
        fi" || status=$?
    # The SDL each desktop ran on and the idle program's processor time there, for the summary.
    local seen
    for seen in "$root"/root/newton-fractal/build/release/*-seen-*.txt; do
        [ ! -f "$seen" ] || echo "$suite $(cat "$seen")" >>"$summary"
    done
    return "$status"
}

# Brings a run's copy of the root up to date with its release's archive, as sbuild does before
# each build, and says how much moved: a root is made anew only when what makes it changes, or
# after a week. The downloads that the archive no longer has go from the cache. Runs in the
# chroot, with common.sh sourced.
bring_up_to_date() {
    export DEBIAN_FRONTEND=noninteractive
    apt_get apt-get update -qq
    local plan moved
    # A plan that apt cannot make (broken dependencies) fails here, not as "up to date".
    plan=$(apt_get apt-get -s dist-upgrade)
    moved=$(grep -c '^Inst ' <<<"$plan" || true)
    if [ "$moved" -eq 0 ]; then
        echo "The root is up to date with the archive"
    else
        echo "The archive moved since the root was made: $moved packages to upgrade"
        apt_get apt-get dist-upgrade -y -qq >/dev/null
    fi
    apt_get apt-get autoclean -qq
}

case "${1:-}" in
--provision)
    shift
    provision_in_namespace "$@"
    exit
    ;;
--base)
    shift
    make_base_in_namespace "$@"
    exit
    ;;
--test)
    shift
    test_in_namespace "$@"
    exit
    ;;
esac

need_packages "${MACHINE_PACKAGES[@]}"

# A commit of the work tree as the contributor sees it: HEAD with its uncommitted changes and its
# untracked files that git does not ignore. Its objects go to a repository of their own
# (WORK_TREE_GIT, which borrows the clone's), and the clone's index is not refreshed: the
# contributor's .git gets no file owned by root.
work_tree_commit() {
    WORK_TREE_GIT=$(mktemp -d)
    git init --quiet --bare "$WORK_TREE_GIT"
    echo "$ROOT/.git/objects" >"$WORK_TREE_GIT/objects/info/alternates"
    local tree
    tree=$(export GIT_DIR="$ROOT/.git" GIT_INDEX_FILE="$WORK_TREE_GIT/index" \
        GIT_OBJECT_DIRECTORY="$WORK_TREE_GIT/objects" GIT_ALTERNATE_OBJECT_DIRECTORIES="$ROOT/.git/objects"
        cd "$ROOT" && git read-tree HEAD && git add --all && git write-tree)
    COMMIT=$(git --git-dir="$WORK_TREE_GIT" -c user.name=newton-fractal \
        -c user.email=tests@localhost commit-tree -p "$(git -C "$ROOT" rev-parse HEAD)" \
        -m "The work tree" "$tree")
    git --git-dir="$WORK_TREE_GIT" update-ref refs/heads/work-tree "$COMMIT"
    export WORK_TREE_GIT
}

if [ -n "${NEWTON_COMMIT:-}" ]; then
    COMMIT=$(git -C "$ROOT" rev-parse --verify --quiet "$NEWTON_COMMIT^{commit}" ||
        echo "$NEWTON_COMMIT")
elif [ -n "$(git -C "$ROOT" --no-optional-locks status --porcelain)" ]; then
    work_tree_commit
    echo "Testing the work tree, its uncommitted changes included, as $COMMIT"
    untracked=$(git -C "$ROOT" --no-optional-locks status --porcelain | sed -n 's/^?? //p')
    [ -z "$untracked" ] || echo "with its untracked files:" $untracked
else
    COMMIT=$(git -C "$ROOT" rev-parse HEAD)
fi
suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(bookworm trixie testing)
# Base systems and roots are made anew each week: the run brings its copy of a root up to date,
# and the packages that moved since it was made are installed again in every run.
WEEK=$(date +%G-W%V)

# The base system of SUITE, made in FOLDER in a namespace of its own, so that mmdebstrap's mounts
# end with it; its temporary files are in FOLDER, which goes if the making does not end.
make_base() {
    local suite=$1 folder=$2
    unshare --mount --pid --fork --kill-child --propagation private \
        bash "$ROOT/scripts/releases.sh" --base "$suite" "$folder"
}

# The key of a cache entry: a short hash of what makes it, read from standard input, and the week.
entry_key() {
    (cat; echo "$WEEK") | sha256sum | cut -c1-16
}

# The cached base system of SUITE, keyed by how it is made. Sets BASE.
base_system() {
    local suite=$1 key
    key=$( (echo "$suite"; declare -f make_base make_base_in_namespace) | entry_key)
    local folder="$CACHE/releases/$suite-base-$key"
    BASE="$folder/base.tar"
    if [ ! -e "$folder" ] || [ -n "${NEWTON_REFRESH:-}" ]; then
        archive_has_suite "$suite"
        echo "Making a $suite base system"
    fi
    CACHE_ANEW=${NEWTON_REFRESH:-} cache_entry "$folder" make_base "$suite"
}

# Makes the root of SUITE at FOLDER from the base system BASE and the scripts of COMMIT, in a
# namespace of its own.
make_root() {
    local suite=$1 base=$2 commit=$3 folder=$4
    unshare --mount --pid --fork --kill-child --propagation private \
        bash "$ROOT/scripts/releases.sh" --provision "$suite" "$base" "$folder" "$commit"
}

# Everything that a root's provisioning runs: the scripts of COMMIT that it runs (those of the
# work tree where there is no such commit, for the run to fail at its checkout), its steps here,
# its packages (which the table of desktops adds to) and its base system.
root_makers() {
    local suite=$1 commit=$2 file
    for file in scripts/run.sh scripts/common.sh scripts/packages.sh; do
        git --git-dir="${WORK_TREE_GIT:-$ROOT/.git}" show "$commit:$file" 2>/dev/null ||
            cat "$ROOT/$file"
    done
    declare -f make_root provision_in_namespace mount_system clone_into in_chroot
    suite_packages "$suite"
    echo "$BASE"
}

# The cached provisioned root of SUITE, keyed by what makes it. Each use stamps it, and the run
# holds a shared lock on it until it ends, so that no other run removes it as an old one; the
# suite's roots and base systems that no run has used for a day go, unless a run still uses them
# (another clone, with other scripts, may be using its own). Sets LOWER.
provisioned_root() {
    local suite=$1 key
    key=$(root_makers "$suite" "$COMMIT" | entry_key)
    LOWER="$CACHE/releases/$suite-root-$key"
    while :; do
        if [ ! -e "$LOWER" ] || [ -n "${NEWTON_REFRESH:-}" ]; then
            echo "Making a $suite root: its packages and the README's run command (minutes, once)"
        fi
        CACHE_ANEW=${NEWTON_REFRESH:-} cache_entry "$LOWER" make_root "$suite" "$BASE" "$COMMIT" ||
            return 1
        exec {lock}>"$LOWER.lock"
        flock -s "$lock"
        # Another run may have removed it as unused between its making and the lock.
        [ -e "$LOWER" ] && break
        exec {lock}>&-
    done
    touch "$LOWER.lock" "$(dirname "$BASE").lock"
    remove_unused_entries "$CACHE/releases" 1
}

# Removes the folders of runs that ended without their own cleanup (killed outright, or with the
# machine). A run holds a lock on its folder from its making, and its processes run inside it;
# a folder is left while any run holds it, has a process inside or a mount in it, or was made
# less than ten minutes ago (its run may not hold it yet).
remove_dead_run_folders() {
    local dir process inside
    for dir in /var/tmp/newton-fractal-*; do
        [[ "${dir##*/}" =~ ^newton-fractal-[a-z]+\.[A-Za-z0-9]{6}$ ]] && [ -d "$dir" ] || continue
        [ -n "$(find "$dir" -maxdepth 0 -mmin +10)" ] && ! grep -q " $dir/" /proc/mounts || continue
        inside=
        for process in /proc/[0-9]*; do
            case "$(readlink "$process/root" 2>/dev/null)/ $(readlink "$process/cwd" 2>/dev/null)/" in
            "$dir"/* | *" $dir"/*) inside=1 && break ;;
            esac
        done
        [ -z "$inside" ] || continue
        flock -n "$dir" rm -rf --one-file-system "$dir" &&
            echo "Removed $dir, which a killed run left" || true
    done
}

# A fresh copy of SUITE's root in its own namespaces; the folder is removed once they are gone.
# Called after ||, where bash stops nothing that fails: each step is checked here, and the run
# inside is a process of its own, which stops at its first failing step.
test_release() {
    local suite=$1 status=0
    ROOT_DIR=$(mktemp -d "/var/tmp/newton-fractal-$suite.XXXXXX") || return 1
    # Held until the folder goes, so that no other run takes it for a dead one.
    exec {ROOT_LOCK}<"$ROOT_DIR"
    flock -n "$ROOT_LOCK"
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
    [ -z "${ROOT_LOCK:-}" ] || exec {ROOT_LOCK}<&-
    ROOT_LOCK=
}

# The processes that this script started, and theirs, down to the last.
descendants() {
    # A process that ends while it is read is no longer there to read.
    { cat /proc/[0-9]*/stat 2>/dev/null || true; } | sed -E 's/^([0-9]+) .*\) . ([0-9]+) .*/\1 \2/' |
        awk -v top=$$ '{ parent[$1] = $2 }
            END { mine[top] = 1
                  do { more = 0
                       for (p in parent) if (!(p in mine) && (parent[p] in mine)) { mine[p] = 1; more = 1 }
                  } while (more)
                  for (p in mine) if (p != top) print p }'
}

# Whatever way the run ends: every process it started ends (a namespace's unshare with it, and so
# all in the namespace), and nothing half-made stays behind, in the run's folder or the cache.
end_run() {
    # Every step is taken, whatever one before it met.
    set +e
    local pids tries
    pids=$(descendants)
    if [ -n "$pids" ]; then
        kill -KILL $pids 2>/dev/null || true
        wait 2>/dev/null || true
        for tries in $(seq 50); do
            kill -0 $pids 2>/dev/null || break
            sleep 0.1
        done
    fi
    NAMESPACE_PID=
    remove_root
    remove_orphans "$CACHE/releases"
    remove_orphans "$CACHE"
    rm -rf "$SUMMARY" "${WORK_TREE_GIT:-}"
}

SUMMARY=$(mktemp)
# Ctrl-C or SIGTERM ends the run as a failure would: at once, with everything it started.
trap end_run EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
failed=0
remove_dead_run_folders
for suite in "${suites[@]}"; do
    base_system "$suite"
    if provisioned_root "$suite"; then
        [ "${NEWTON_SCOPE:-}" = roots ] || test_release "$suite" || failed=1
    else
        echo "$suite: FAILED to make its root" >>"$SUMMARY"
        failed=1
    fi
done
# What the scripts built for the roots (SDL and GoogleTest for Windows and the browser, the
# other architectures' packages, Wine's prefix) and the apt lists they fetched go when no run has
# used them for two weeks.
remove_unused_entries "$CACHE" 14
[ ! -d "$CACHE/apt" ] || remove_unused_entries "$CACHE/apt" 14
echo "== SDL, and the idle program's processor time, on each release and desktop:"
cat "$SUMMARY"
exit "$failed"
