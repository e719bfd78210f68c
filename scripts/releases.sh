#!/usr/bin/env bash
# Runs the tests in a testbed of each Debian release, so that everything they need is installed
# there and not on the machine. Each release has a testbed made once a week and cached as a
# tarball, as package builders keep theirs: made by mmdebstrap in one call from the machine's
# archive with the suites a default install has (the release, its updates and its security
# updates), with hooks that run the README's run command (`bash scripts/run.sh`, no display: it
# installs, builds and saves the picture) as a new user takes it, then install every package the
# release's tests need; where they build for another architecture, the testbed has it beside the
# machine's own (dpkg's multiarch) and installs its packages as any. Each run clones the work
# tree under test and hands it to autopkgtest, which tests it on a throwaway copy of the testbed
# made by its unshare virt server, brought up to date with the archive first (as sbuild does):
# `bash scripts/run.sh` again and `bash scripts/test.sh` with the run's scope
# (tests/releases/control), where it installs the release's package, built once for the run
# from the clone on another such copy. Needs root (the test command runs it with sudo
# otherwise); root gets subordinate ids for the testbeds only while runs need them
# (scripts/subids.sh).
#   bash scripts/releases.sh [SUITE...]         default: bookworm (Debian 12), trixie (Debian 13)
#                                               and testing
#   NEWTON_SCOPE=release|desktops|all           what test.sh runs in each (default release); with
#                                               all, Debian 12 runs the whole test command, its
#                                               desktops, its faults and its other stages that
#                                               prove something once in three testbeds and
#                                               s390x in a cross testbed, and the others the
#                                               release build and desktops; with testbeds,
#                                               only makes the testbeds
#   NEWTON_COMMIT=REV                           runs commit REV instead of the work tree (HEAD
#                                               with its uncommitted changes and its untracked
#                                               files that git does not ignore)
#   NEWTON_REFRESH=1                            makes the cached base systems and testbeds anew
#   NEWTON_MEASURE=N                            also runs bench/measure.sh N times in each, and
#                                               shows what its SDL does with no window to be had
#   NEWTON_RUN_FOLDERS=FOLDER                   where the runs unpack their testbeds, a folder
#                                               of its own each (default /var/tmp; a test gives
#                                               its runs one apart from any other clone's)
# A base system and a testbed are keyed by what makes them (a testbed by its hooks, the run
# command and its package lists) and by the week: a change to either makes a new one, and one
# that no run has used for a day is removed. The run goes on in a PID namespace of its own, and
# the makings in mount namespaces of theirs: whatever way the run ends (Ctrl-C and SIGTERM
# included), every process started in it ends with it, and its folders are then removed
# (keep_run). The testbeds run at once where the machine has the cores for it, each in a network
# namespace of its own (run_releases).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

[ "$(id -u)" -eq 0 ] || { echo "releases.sh makes testbeds: run it as root" >&2; exit 1; }
RUN_FOLDERS=${NEWTON_RUN_FOLDERS:-/var/tmp}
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
    echo "FAIL: this machine's apt sources name no Debian archive and security archive to make the testbeds from" >&2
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
# The longest of those stages, which runs in a testbed of its own beside the others where the
# releases run at once (one after another, it would only build the program once more).
APART_STAGE=
[ "$(releases_at_once)" -eq 1 ] || APART_STAGE=faults

# The scopes of test.sh that run on SUITE's testbed, each in a testbed of its own and the longest
# first: with all, Debian 12's stages that prove something once (once) apart from its desktops
# and from APART_STAGE, and the other releases' desktops.
suite_scopes() {
    local suite=$1 scope=${NEWTON_SCOPE:-release}
    if [ "$scope" = all ] && [ "$suite" = "$ONCE" ]; then
        echo once desktops $APART_STAGE
    elif [ "$scope" = all ]; then
        echo desktops
    else
        echo "$scope"
    fi
}

# The other architectures that have a cross testbed of their own on SUITE, each a test of
# tests/releases/control by that name: s390x with the stages that prove something once. Its
# suites cannot be the testbed's: Debian 12's security archive (now its long-term support)
# carries no s390x, and a library that both architectures install must have one version on both.
suite_cross_testbeds() {
    case "${NEWTON_SCOPE:-release}" in
    all | testbeds) [ "$1" != "$ONCE" ] || echo s390x ;;
    esac
}

# The architecture that SUITE's testbed has beside the machine's own (dpkg's multiarch), for
# the arm64 build: where the stages that prove something once build its package, and where the
# release's desktops run it (scripts/cross.sh arm64 window).
suite_foreign_architecture() {
    [ "$1" != "$ONCE" ] && [ -z "$(release_desktops foreign "$1" 2>/dev/null)" ] || echo arm64
}

# The packages that SUITE's root is provisioned with: those of its whole test command.
suite_packages() {
    local packages=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DESKTOP_PACKAGES[@]}")
    [ "$1" != "$ONCE" ] ||
        packages+=("${WINDOWS_PACKAGES[@]}" "${WEB_PACKAGES[@]}" "${BROWSER_PACKAGES[@]}"
                   "${WORKFLOW_PACKAGES[@]}")
    [ -z "$(suite_foreign_architecture "$1")" ] || packages+=($(cross_packages arm64))
    echo "${packages[@]}"
}

# Clones COMMIT into the folder CLONE, for WHAT (the words of its failure: the provisioning or
# the run). A commit of the work tree is fetched from WORK_TREE_GIT.
clone_into() {
    local clone=$1 commit=$2 what=$3
    git clone --quiet "$ROOT" "$clone"
    [ -z "${WORK_TREE_GIT:-}" ] || git -C "$clone" fetch --quiet "$WORK_TREE_GIT" work-tree
    git -C "$clone" checkout --quiet "$commit" ||
        { echo "no commit $commit in the clone for $what" >&2; return 1; }
}

# mmdebstrap's options for a minbase system of SUITE from the machine's archive, with the suites
# a default install has (the release, its updates and its security updates).
mmdebstrap_options() {
    local suite=$1
    # Testing's Release file may be past its Valid-Until in a snapshot of the archive.
    printf '%s\n' --quiet --mode=root --variant=minbase --format=tar \
        '--aptopt=Acquire::Check-Valid-Until "false";'
    [ ${#APT_PROXY[@]} -eq 0 ] || printf '%s\n' "${APT_PROXY[@]}"
}

# Inside a namespace (pid 1 there): a minbase system of SUITE with git and certificates, made
# into FOLDER/base.tar, with mmdebstrap's temporary files in FOLDER; its apt sources are the ones
# it was made from.
make_base_in_namespace() {
    local suite=$1 folder=$2 options
    mapfile -t options < <(mmdebstrap_options "$suite")
    TMPDIR=$folder mmdebstrap "${options[@]}" --include=git,ca-certificates \
        "$suite" "$folder/base.tar" \
        "deb $MIRROR $suite main" "deb $MIRROR $suite-updates main" \
        "deb $SECURITY $suite-security main"
}

# Inside a namespace (pid 1 there): the testbed of SUITE, made by mmdebstrap in one call into
# FOLDER/testbed.tar: a minbase system, with arm64 beside the machine's architecture where the
# release's tests build for it, the README's run command of COMMIT as a new user takes it on it
# (newcomer_hook), then every package of the release's tests (packages_hook). Where the stages
# that prove something once run, apt has the release's source packages too: SDL is built from
# Debian's own source for Windows and the browser.
make_testbed_in_namespace() {
    local suite=$1 commit=$2 folder=$3 options self=$ROOT/scripts/releases.sh foreign sources=()
    mapfile -t options < <(mmdebstrap_options "$suite")
    foreign=$(suite_foreign_architecture "$suite")
    [ -z "$foreign" ] || options+=(--architectures="$(dpkg --print-architecture),$foreign")
    [ "$suite" != "$ONCE" ] || sources+=("deb-src $MIRROR $suite main")
    TMPDIR=$folder mmdebstrap "${options[@]}" --include=git,ca-certificates,sudo \
        --customize-hook="bash $self --hook newcomer_hook \"\$1\" $commit" \
        --customize-hook="bash $self --hook packages_hook \"\$1\" $suite" \
        "$suite" "$folder/testbed.tar" \
        "deb $MIRROR $suite main" "deb $MIRROR $suite-updates main" \
        "deb $SECURITY $suite-security main" "${sources[@]}"
}

# Inside a namespace (pid 1 there): the cross testbed of SUITE for the architecture ARCH, made by
# mmdebstrap in one call into FOLDER/cross.tar: a minbase system with ARCH beside the machine's
# architecture and what scripts/cross.sh builds and runs with, from the release and its updates
# only (suite_cross_testbeds says why).
make_cross_testbed_in_namespace() {
    local suite=$1 arch=$2 folder=$3 options
    mapfile -t options < <(mmdebstrap_options "$suite")
    TMPDIR=$folder mmdebstrap "${options[@]}" --architectures="$(dpkg --print-architecture),$arch" \
        --include="git,ca-certificates,$(cross_packages "$arch" | tr ' ' ,)" \
        "$suite" "$folder/cross.tar" "deb $MIRROR $suite main" "deb $MIRROR $suite-updates main"
}

# mmdebstrap's hook: in the system ROOT, a new user with sudo clones COMMIT and runs `bash
# scripts/run.sh` (it installs, builds and saves the picture); the user, the clone and what the
# scripts cached go after.
newcomer_hook() {
    local root=$1 commit=$2 home=/home/newcomer
    chroot "$root" useradd --create-home --shell /bin/bash newcomer
    echo 'newcomer ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/newcomer"
    clone_into "$root$home/newton-fractal" "$commit" "the testbed's provisioning"
    chroot "$root" chown -R newcomer: "$home/newton-fractal"
    chroot "$root" runuser -u newcomer -- env -i HOME=$home PATH=/usr/bin:/bin LANG=C.UTF-8 \
        bash -c 'set -eo pipefail; cd ~/newton-fractal; bash scripts/run.sh; test -s newton-fractal.png'
    rm "$root/etc/sudoers.d/newcomer"
    chroot "$root" userdel --remove newcomer 2>/dev/null
}

# mmdebstrap's hook: installs in the system ROOT every package of SUITE's test command, and those
# of the title bar and labwc where the release has them.
packages_hook() {
    local root=$1 suite=$2 package packages
    read -r -a packages <<<"$(suite_packages "$suite")"
    for package in "${TITLE_BAR_PACKAGES[@]}" "${LABWC_PACKAGES[@]}"; do
        if chroot "$root" apt-cache show --no-all-versions "$package" >/dev/null 2>&1; then
            packages+=("$package")
        else
            echo "Debian $suite has no $package"
        fi
    done
    chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends "${packages[@]}" >/dev/null
}

case "${1:-}" in
--base)
    shift
    make_base_in_namespace "$@"
    exit
    ;;
--testbed)
    shift
    make_testbed_in_namespace "$@"
    exit
    ;;
--cross)
    shift
    make_cross_testbed_in_namespace "$@"
    exit
    ;;
--hook)
    shift
    "$@"
    exit
    ;;
esac

need_packages "${MACHINE_PACKAGES[@]}"
source "$ROOT/scripts/subids.sh"
source "$ROOT/scripts/network.sh"

# A commit of the work tree as the contributor sees it: HEAD with its uncommitted changes and its
# untracked files that git does not ignore. Its objects go to a repository of their own
# (WORK_TREE_GIT, which borrows the clone's), and the clone's index is not refreshed: the
# contributor's .git gets no file owned by root.
work_tree_commit() {
    WORK_TREE_GIT=$STATE/work-tree.git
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

# The commit that the run tests (NEWTON_COMMIT, the work tree's or HEAD). Sets COMMIT.
choose_commit() {
    local untracked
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
}
suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(bookworm trixie testing)
# Base systems and testbeds are made anew each week: each run brings its testbed up to date, and
# the packages that moved since it was made are installed again in every run.
WEEK=$(date +%G-W%V)

# The key of a cache entry: a short hash of what makes it, read from standard input, and the week.
entry_key() {
    (cat; echo "$WEEK") | sha256sum | cut -c1-16
}

# Makes the cache entry FOLDER of SUITE with releases.sh's WHAT (--base or --testbed) and its
# ARGUMENTS, in a mount and PID namespace of its own, so that mmdebstrap's mounts and every
# process of the making end with it; its temporary files are in FOLDER, which goes if the making
# does not end.
make_in_namespace() {
    local what=$1 folder=${*: -1}
    unshare --mount --pid --fork --kill-child --propagation private \
        bash "$ROOT/scripts/releases.sh" "$what" "${@:2:$#-2}" "$folder"
}

# The cached entry NAME (base or testbed) of SUITE under KEY (entry_key of what makes it): made
# with releases.sh's --NAME and ARGUMENTS where there is none. Each use stamps it, and
# the run holds a shared lock on it until it ends, so that no other run removes it as an old one;
# the suite's entries that no run has used for a day go, unless a run still uses them (another
# clone, with other scripts, may be using its own). Sets ENTRY to its tarball.
cached_entry() {
    local suite=$1 name=$2 key=$3 folder lock
    shift 3
    folder="$CACHE/releases/$suite-$name-$key"
    ENTRY="$folder/$name.tar"
    while :; do
        if [ ! -e "$folder" ] || [ -n "${NEWTON_REFRESH:-}" ]; then
            archive_has_suite "$suite"
            echo "Making a $suite $name (minutes, once a week)"
        fi
        CACHE_ANEW=${NEWTON_REFRESH:-} cache_entry "$folder" make_in_namespace "--$name" "$@" ||
            return 1
        exec {lock}>"$folder.lock"
        flock -s "$lock"
        # Another run may have removed it as unused between its making and the lock.
        [ -e "$folder" ] && break
        exec {lock}>&-
    done
    touch "$folder.lock"
}

# The base system of SUITE, for the user's build: keyed by how it is made. Sets BASE.
base_system() {
    local suite=$1 key
    key=$( (echo "$suite"; declare -f mmdebstrap_options make_base_in_namespace) | entry_key)
    cached_entry "$suite" base "$key" "$suite" || return 1
    BASE=$ENTRY
}

# The testbed of SUITE: keyed by what provisions it, the hooks, the run command of COMMIT that
# they run (the scripts of the work tree where there is no such commit, for the run to fail at
# its checkout) and the package lists. Sets TESTBED.
testbed() {
    local suite=$1 key
    key=$({
        echo "$suite"
        declare -f mmdebstrap_options make_testbed_in_namespace newcomer_hook packages_hook clone_into
        git --git-dir="${WORK_TREE_GIT:-$ROOT/.git}" show "$COMMIT:scripts/run.sh" 2>/dev/null ||
            cat "$ROOT/scripts/run.sh"
        suite_packages "$suite"
        echo "${TITLE_BAR_PACKAGES[*]} ${LABWC_PACKAGES[*]}"
    } | entry_key)
    cached_entry "$suite" testbed "$key" "$suite" "$COMMIT" || return 1
    TESTBED=$ENTRY
}

# The cross testbed of SUITE for ARCH: keyed by how it is made and its packages. Sets TESTBED.
cross_testbed() {
    local suite=$1 arch=$2 key
    key=$( (echo "$suite $arch"; declare -f mmdebstrap_options make_cross_testbed_in_namespace
            cross_packages "$arch") | entry_key)
    cached_entry "$suite" cross "$key" "$suite" "$arch" || return 1
    TESTBED=$ENTRY
}

# Makes the base systems, testbeds and cross testbeds of the releases that are not cached yet,
# all at once: a making waits on the archive's downloads and dpkg's unpacking, a core or so
# each. The lines of each are kept until it ends, so that they do not mix; with one release, its
# makings are left to the run, their lines as they come. What failed to be made ("SUITE", or
# "SUITE ARCH" for a cross testbed) goes in UNMADE and is not made again.
make_entries_at_once() {
    local suite arch pid
    local -A making=() seen=()
    [ ${#suites[@]} -gt 1 ] || return 0
    for suite in "${suites[@]}"; do
        # A release named twice is made once.
        [ -z "${seen[$suite]:-}" ] || continue
        seen[$suite]=1
        { base_system "$suite" && testbed "$suite"; } >"$SUMMARY.$suite" 2>&1 &
        making[$!]=$suite
        for arch in $(suite_cross_testbeds "$suite"); do
            cross_testbed "$suite" "$arch" >"$SUMMARY.$suite-$arch" 2>&1 &
            making[$!]="$suite $arch"
        done
    done
    for pid in "${!making[@]}"; do
        wait "$pid" || UNMADE[${making[$pid]}]=1
        cat "$SUMMARY.${making[$pid]/ /-}"
        rm -f "$SUMMARY.${making[$pid]/ /-}"
    done
}

# The processes whose root or working folder is inside one of the folders DIRS, by where they
# run rather than whose they are.
processes_inside() {
    local process dir where
    for process in /proc/[0-9]*; do
        where="$(readlink "$process/root" 2>/dev/null)/ $(readlink "$process/cwd" 2>/dev/null)/"
        for dir in "$@"; do
            case "$where" in
            "$dir"/* | *" $dir"/*) echo "${process#/proc/}" && break ;;
            esac
        done
    done
}

# Removes the folders of runs that ended without their own cleanup (killed outright, or with the
# machine). A run holds a lock on its folder from its making, and its processes run inside it;
# a folder is left while any run holds it, has a process inside or a mount in it, or was made
# less than ten minutes ago (its run may not hold it yet).
remove_dead_run_folders() {
    local dir
    for dir in "$RUN_FOLDERS"/newton-fractal-*; do
        [[ "${dir##*/}" =~ ^newton-fractal-[a-z]+\.[A-Za-z0-9]{6}$ ]] && [ -d "$dir" ] || continue
        [ -n "$(find "$dir" -maxdepth 0 -mmin +10)" ] && ! grep -q " $dir/" /proc/mounts || continue
        [ -z "$(processes_inside "$dir")" ] || continue
        flock -n "$dir" rm -rf --one-file-system "$dir" &&
            echo "Removed $dir, which a killed run left" || true
    done
}

# Runs the tests of SCOPE (a test of tests/releases/control; once: each of its stages but
# APART_STAGE, one after another in one testbed; debian: the package's own tests, those that the
# further options name or all) of the clone SOURCE through autopkgtest, on a throwaway copy of
# the testbed TARBALL in FOLDER made by its unshare virt server in a network namespace of its
# own, brought up to date with the archive first (as sbuild and Debian's CI do), with what it
# downloads for that its own. autopkgtest builds no package: a test that depends on the binary
# package installs the one given among the further autopkgtest options that may follow
# (test_release). The cache of what the scripts build outside the clone is shared with other
# runs. Its temporary files on the machine are in FOLDER, so that they go with it however the
# run ends: a killed autopkgtest leaves the FIFO of its log behind (the testbed's commands start
# with an environment of their own, without TMPDIR).
autopkgtest_in() {
    local tarball=$1 source=$2 scope=$3 folder=$4 stage tests=()
    shift 4
    case "$scope" in
    debian) ;;
    once)
        tests=(--override-control "$source/tests/releases/control")
        for stage in $(once_stages "$source"); do
            [ "$stage" = "$APART_STAGE" ] || tests+=(--test-name "$stage")
        done
        ;;
    *) tests=(--override-control "$source/tests/releases/control" --test-name "$scope") ;;
    esac
    TMPDIR=$folder in_own_network autopkgtest "${tests[@]}" --apt-upgrade -B \
        --output-dir "$folder/$scope" --env NEWTON_MEASURE="${NEWTON_MEASURE:-}" "$@" "$source/" -- \
        unshare --tarball "$tarball" --unpack-dir "$folder/testbed-$scope" \
        --bind "$CACHE" /var/cache/newton-fractal
}

# The README's build line on a user's own system: the base system of SUITE, for the clone
# SOURCE, with only CMake, a compiler and SDL2 installed as apt installs them. The program is
# left in FOLDER/program.
user_build() {
    local suite=$1 source=$2 folder=$3 start=$SECONDS
    echo "The README's build line with only cmake g++ libsdl2-dev"
    autopkgtest_in "${BASES[$suite]}" "$source" user-build "$folder" || return 1
    mkdir -p "$folder/program"
    cp "$folder/user-build/artifacts/newton-fractal" "$folder/program/"
    echo "The user's build took $((SECONDS - start)) s"
}

# The release's Debian packages for the clone SOURCE, built once on a throwaway copy of the
# testbed TESTBED, in FOLDER/package/artifacts: the autopkgtest options that give them to a run
# of the release's tests are added to OPTIONS (the folder, at NEWTON_PACKAGES, for the install
# test to check; then the binary package to install, last, since autopkgtest reads it with the
# source that follows as one run of positional arguments).
release_package() {
    local testbed=$1 source=$2 folder=$3 start=$SECONDS packages=$3/package/artifacts deb
    echo "The release's package, built once"
    autopkgtest_in "$testbed" "$source" package "$folder" || return 1
    deb=$(ls "$packages"/newton-fractal_*_"$(dpkg --print-architecture)".deb) || return 1
    options+=(--copy "$packages:/root/package" --env NEWTON_PACKAGES=/root/package "$deb")
    echo "The package took $((SECONDS - start)) s"
}

# The package's own tests (debian/tests) that a run of SCOPE on SUITE runs, as autopkgtest
# options: the real window for release, the desktops too for desktops, and labwc's where the
# table of desktops has SUITE run any of its rows (on a release that the table does not name by
# its suite, as testing, labwc's test itself asks the table). Not the fast suite: the package's
# build ran it on the same testbed just before.
debian_tests() {
    local suite=$1 scope=$2 rows
    echo --test-name window
    [ "$scope" != release ] || return 0
    echo --test-name desktops
    if ! rows=$(desktops names label=desktop kind=labwc runs="$suite" 2>/dev/null) ||
        [ -n "$rows" ]; then
        echo --test-name labwc
    fi
}

# Runs the package's own tests of SCOPE on SUITE (debian_tests) of the clone SOURCE on a
# throwaway copy of TESTBED, and the test command's own of SCOPE on another, in FOLDER, each with
# the autopkgtest options that follow (the release's package last): at once where the machine
# runs releases at once, the output of the package's tests kept until both end so that the lines
# do not mix; one after the other otherwise.
package_and_scope_tests() {
    local testbed=$1 source=$2 suite=$3 scope=$4 folder=$5 status=0 beside package ours
    shift 5
    package=(autopkgtest_in "$testbed" "$source" debian "$folder" $(debian_tests "$suite" "$scope") "$@")
    ours=(autopkgtest_in "$testbed" "$source" "$scope" "$folder" "$@")
    if [ "$(releases_at_once)" -eq 1 ]; then
        "${package[@]}" || status=$?
        "${ours[@]}" || status=$?
        return "$status"
    fi
    "${package[@]}" >"$folder/debian.log" 2>&1 &
    beside=$!
    "${ours[@]}" || status=$?
    echo "== The package's own tests (debian/tests), beside them:"
    wait "$beside" || status=$?
    cat "$folder/debian.log"
    return "$status"
}

# The run of SCOPE of COMMIT on a throwaway copy of SUITE's testbed, in the run's folder DIR,
# which it holds a lock on so that no other run takes it for a dead one. The scopes whose tests
# install the program get the release's package (release_package), and run the package's own
# tests beside the test command's (package_and_scope_tests). Where the stages that prove
# something once run, the program of a user's own build on the bare base system (user_build)
# must draw the picture and close as the product does.
test_release() {
    local suite=$1 scope=$2 dir=$3 status=0 options=() seen lock start=$SECONDS testbed
    exec {lock}<"$dir"
    flock -n "$lock"
    echo "== Debian $suite ($scope)"
    testbed=${TESTBEDS[$suite $scope]:-${TESTBEDS[$suite]}}
    clone_into "$dir/source" "$COMMIT" "the run" || status=1
    [ "$status" -ne 0 ] || git -C "$dir/source" log -1 --format='%h %s' | cut -c1-60
    # The machine's trusted certificates (a proxy's own among them), for what the run fetches
    # from outside Debian's archive: the workflow's validator, from the npm registry.
    [ ! -f /etc/ssl/certs/ca-certificates.crt ] ||
        options+=(--copy /etc/ssl/certs/ca-certificates.crt:/etc/ssl/machine-ca-certificates.crt)
    [ "$status" -ne 0 ] || case "$scope" in
    release | desktops)
        release_package "$testbed" "$dir/source" "$dir" &&
            package_and_scope_tests "$testbed" "$dir/source" "$suite" "$scope" "$dir" "${options[@]}" ||
            status=$?
        ;;
    once)
        user_build "$suite" "$dir/source" "$dir" &&
            options+=(--copy "$dir/program:/root/user-build") &&
            autopkgtest_in "$testbed" "$dir/source" "$scope" "$dir" "${options[@]}" || status=$?
        ;;
    *) autopkgtest_in "$testbed" "$dir/source" "$scope" "$dir" "${options[@]}" || status=$? ;;
    esac
    # The SDL each desktop ran on and the idle program's processor time there, for the summary.
    for seen in "$dir"/*/artifacts/*-seen-*.txt; do
        [ ! -f "$seen" ] || echo "$suite $(cat "$seen")" >>"$SUMMARY"
    done
    [ "$status" -eq 0 ] || echo "$suite ($scope): FAILED with status $status" >>"$SUMMARY"
    echo "== Debian $suite ($scope) took $((SECONDS - start)) s"
    return "$status"
}

# Removes the run folder DIR once its processes have ended (end_run kills them). Its testbed's
# mounts are private to the testbed's namespaces and end with them; a mount of the testbed's that
# shows here would mean that it reached the machine's own namespace: never delete through one.
# Its entries (an unpacked testbed each, tens of thousands of files) go at once: a removal is
# mostly the kernel's work on one file after another, which beside other runs waits its turn.
remove_run_folder() {
    local dir=$1 entry removals=()
    [ -d "$dir" ] || return 0
    if grep -q " $dir/" /proc/mounts; then
        echo "still mounted in $dir; left in place" >&2
        return 1
    fi
    for entry in "$dir"/*; do
        [ -d "$entry" ] && [ ! -L "$entry" ] || continue
        rm -rf --one-file-system "$entry" &
        removals+=($!)
    done
    # The last removal tells whether anything is left.
    [ ${#removals[@]} -eq 0 ] || wait "${removals[@]}" || true
    rm -rf --one-file-system "$dir"
}

# Runs the runs of RUNS ("SUITE SCOPE" each, the longest first) as many at once as the machine
# has three cores for, each in the background with its output kept in its folder and shown whole
# when it ends, so that their lines do not mix; where there are cores for one only, one after
# another with their output as it comes. Each run still runs its desktops one at a time.
run_releases() {
    local slots run suite scope dir failed=0
    local -A running=()
    slots=$(releases_at_once)
    [ $# -gt 1 ] || slots=1
    for run in "$@"; do
        read -r suite scope <<<"$run"
        while [ ${#running[@]} -ge "$slots" ] && [ "$slots" -gt 1 ]; do
            finish_a_run || failed=1
        done
        dir=$(mktemp -d "$RUN_FOLDERS/newton-fractal-$suite.XXXXXX") || return 1
        echo "$dir" >>"$STATE/run-folders"
        if [ "$slots" -eq 1 ]; then
            test_release "$suite" "$scope" "$dir" || failed=1
            remove_run_folder "$dir" || failed=1
        else
            echo "Testing Debian $suite ($scope) in the background (its log is shown when it ends)"
            test_release "$suite" "$scope" "$dir" >"$dir/log" 2>&1 &
            running[$!]=$dir
        fi
    done
    while [ ${#running[@]} -gt 0 ]; do
        finish_a_run || failed=1
    done
    return "$failed"
}

# Waits for one of run_releases' runs in the background to end, shows its log and removes its
# folder.
finish_a_run() {
    local pid status=0 dir
    wait -n -p pid "${!running[@]}" || status=$?
    dir=${running[$pid]}
    unset "running[$pid]"
    cat "$dir/log"
    rm -f "$dir/log"
    remove_run_folder "$dir" || status=1
    return "$status"
}

# Whatever way the run ends: every process it started has ended (keep_run), and nothing
# half-made stays behind, in the run's folders or the cache; the subordinate ids go if no other
# run needs them. The run's folders go only now, never while something still writes there.
end_run() {
    # Every step is taken, whatever one before it met.
    set +e
    local init dir
    if [ -n "${KEEPER:-}" ]; then
        # The namespace's first process, unshare's only child (none where it has not forked
        # yet: unshare itself, whose child would then die with it).
        init=$(cat "/proc/$KEEPER/task/$KEEPER/children" 2>/dev/null)
        kill -KILL ${init:-$KEEPER} 2>/dev/null
        wait "$KEEPER" 2>/dev/null
    fi
    if [ -f "$STATE/run-folders" ]; then
        # At once: an unpacked testbed takes up to tens of seconds to remove beside other runs.
        while read -r dir; do
            [ ! -d "$dir" ] || echo "Removing what the run left in $dir" >&2
            remove_run_folder "$dir" &
        done <"$STATE/run-folders"
        wait
    fi
    release_subids
    remove_orphans "$CACHE/releases"
    remove_orphans "$CACHE"
    rm -rf "$STATE"
}

# Runs this script again as the first process of a PID namespace of its own (with its own /proc,
# so that the pids that the run reads are its own), with the commit that it tests, and waits for
# it. Every process that the run starts lives in that namespace, however it leaves its parent:
# where the namespace's first process ends, the kernel kills all the others, and unshare sees
# that end only once they are all gone. So end_run, from here, ends the whole run at once,
# whatever way it ends (Ctrl-C and SIGTERM included). The run's temporary files are in STATE,
# which goes with it.
keep_run() {
    local status=0
    STATE=$(mktemp -d)
    KEEPER=
    trap end_run EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    remove_dead_run_folders
    hold_subids
    choose_commit
    # A background job starts with SIGINT ignored, which its programs would inherit: the run gets
    # the default back, as a terminal's foreground job has it (the tests send it to the program).
    NEWTON_RUN_STATE=$STATE NEWTON_RUN_COMMIT=$COMMIT \
        unshare --pid --fork --kill-child --mount-proc env --default-signal=INT bash "$0" "$@" &
    KEEPER=$!
    # A trap that returns (none does) ends the wait but not the run.
    while :; do
        wait "$KEEPER" && status=0 || status=$?
        kill -0 "$KEEPER" 2>/dev/null || break
    done
    KEEPER=
    exit "$status"
}

[ -n "${NEWTON_RUN_STATE:-}" ] || keep_run "$@"
STATE=$NEWTON_RUN_STATE
COMMIT=$NEWTON_RUN_COMMIT
unset NEWTON_RUN_STATE NEWTON_RUN_COMMIT
SUMMARY=$STATE/summary
: >"$SUMMARY"
failed=0
declare -A TESTBEDS=() BASES=() UNMADE=()
make_entries_at_once
runs=()
cross_runs=()
for suite in "${suites[@]}"; do
    if [ -z "${UNMADE[$suite]:-}" ] && base_system "$suite" && testbed "$suite"; then
        TESTBEDS[$suite]=$TESTBED
        BASES[$suite]=$BASE
        for scope in $(suite_scopes "$suite"); do
            runs+=("$suite $scope")
        done
    else
        echo "$suite: FAILED to make its testbed" >>"$SUMMARY"
        failed=1
    fi
    # A cross testbed's run is short: it goes last.
    for arch in $(suite_cross_testbeds "$suite"); do
        if [ -z "${UNMADE[$suite $arch]:-}" ] && cross_testbed "$suite" "$arch"; then
            TESTBEDS[$suite $arch]=$TESTBED
            cross_runs+=("$suite $arch")
        else
            echo "$suite: FAILED to make its $arch testbed" >>"$SUMMARY"
            failed=1
        fi
    done
done
runs+=("${cross_runs[@]}")
remove_unused_entries "$CACHE/releases" 1
[ "${NEWTON_SCOPE:-}" = testbeds ] || [ ${#runs[@]} -eq 0 ] || run_releases "${runs[@]}" || failed=1
# What the scripts built for the testbeds (SDL and GoogleTest for Windows and the browser, Wine's
# prefix) goes when no run has used it for two weeks, as do the other architectures' packages and
# the apt lists that older scripts kept in the cache.
remove_unused_entries "$CACHE" 14
[ ! -d "$CACHE/apt" ] || remove_unused_entries "$CACHE/apt" 14
# Where only the testbeds were made, only what failed.
if [ "${NEWTON_SCOPE:-}" != testbeds ] || [ -s "$SUMMARY" ]; then
    echo "== SDL, and the idle program's processor time, on each release and desktop:"
    cat "$SUMMARY"
fi
exit "$failed"
