#!/usr/bin/env bash
# The scripts' shared helpers where a fault would pass unseen: a cache entry appears only whole and
# only once, however many runs fill it at the same time, and goes when unused or half-made unless a
# run holds it, and the scripts' makers run as cached; sourcing them leaves a user's home as it was;
# apt is tried again while another apt holds its lock, and installs wait for it; a build's warnings
# stop only the test command's; ctest with a filter that selects nothing fails; every stage that
# test.sh runs once is a test of autopkgtest's.
# Usage: helpers_test.sh BUILD_DIR
set -euo pipefail
build=$1
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"

tmp=$(mktemp -d)
export tmp  # for the makers, which run in a bash of their own
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Makers: one that counts its runs and takes a while, one that fails halfway.
slow_maker() {
    echo run >>"$tmp/runs"
    sleep 1
    echo made >"$1/file"
}
failing_maker() {
    echo half >"$1/file"
    false
    echo never >"$1/file"
}

# Three runs at once fill one entry: the maker runs once, and each run finds it whole.
for run in 1 2 3; do
    (cache_entry "$tmp/entry" slow_maker && cat "$tmp/entry/file" >"$tmp/seen.$run") &
done
wait
[ "$(wc -l <"$tmp/runs")" -eq 1 ] || fail "the maker ran $(wc -l <"$tmp/runs") times"
for run in 1 2 3; do
    [ "$(cat "$tmp/seen.$run")" = made ] || fail "run $run did not find the entry whole"
done
cache_entry "$tmp/entry" slow_maker
[ "$(wc -l <"$tmp/runs")" -eq 1 ] || fail "an entry that is there was made again"
CACHE_ANEW=1 cache_entry "$tmp/entry" slow_maker
[ "$(wc -l <"$tmp/runs")" -eq 2 ] || fail "CACHE_ANEW did not make the entry again"

# A maker that fails leaves neither the entry nor its work folder, and the failure shows.
if (cache_entry "$tmp/broken" failing_maker) 2>/dev/null; then
    fail "a failing maker passed"
fi
[ ! -e "$tmp/broken" ] || fail "a failing maker left an entry"
[ -z "$(find "$tmp" -name 'broken.making.*')" ] || fail "a failing maker left its work folder"

# The scripts' own makers run in that bash too, with what they read of common.sh: a cross build,
# which SDL and GoogleTest for Windows and the browser are cached with (cmake is a script on PATH
# here).
mkdir -p "$tmp/bin"
printf '#!/bin/sh\necho "$*" >>"%s/cmake"\n' "$tmp" >"$tmp/bin/cmake"
chmod +x "$tmp/bin/cmake"
PATH=$tmp/bin:$PATH cache_entry "$tmp/cross" cross_install toolchain.cmake "$tmp/source" ||
    fail "a cross build that succeeds could not be cached"
grep -q -- "--build .* -j $(nproc)" "$tmp/cmake" || fail "the cached cross build built nothing"

# Each use stamps an entry; those unused for longer than their days go, unless a run holds their
# lock. A half-made entry whose maker is gone goes; one still being made stays.
mkdir -p "$tmp/old" "$tmp/held" "$tmp/fresh" "$tmp/orphan.making.x" "$tmp/making.making.y"
touch -d '3 days ago' "$tmp/old.lock" "$tmp/held.lock" "$tmp/fresh.lock"
cache_entry "$tmp/fresh" slow_maker
touch "$tmp/orphan.lock" "$tmp/making.lock"
(
    flock -s 8
    flock -s 7
    remove_unused_entries "$tmp" 2 >/dev/null
    remove_orphans "$tmp"
) 8>>"$tmp/held.lock" 7>>"$tmp/making.lock"
for case in old:gone held:kept fresh:kept orphan.making.x:gone making.making.y:kept; do
    entry=${case%:*}
    if [ -e "$tmp/$entry" ]; then seen=kept; else seen=gone; fi
    [ "$seen" = "${case#*:}" ] || fail "$entry was $seen"
done

# Sourcing the helpers writes nothing into a user's home.
mkdir "$tmp/home"
HOME=$tmp/home XDG_CACHE_HOME= bash -c 'id() { echo 1000; }; source "$1"' - "$ROOT/scripts/common.sh"
[ -z "$(ls -A "$tmp/home")" ] || fail "sourcing common.sh wrote $(ls -A "$tmp/home") into the home"

# apt_get tries again while the lock is held, and gives up with a line that says why.
locked_twice() {
    echo try >>"$tmp/tries"
    [ "$(wc -l <"$tmp/tries")" -gt 2 ] && return 0
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 1" >&2
    return 100
}
apt_get locked_twice 2>/dev/null || fail "apt_get gave up while the lock came free"
[ "$(wc -l <"$tmp/tries")" -eq 3 ] || fail "apt_get tried $(wc -l <"$tmp/tries") times, not 3"
: >"$tmp/tries"
message=$(APT_LOCK_SECONDS=0 apt_get locked_twice 2>&1) && fail "apt_get passed a held lock"
[[ "$message" == *"another apt held its lock"* ]] || fail "no reason given: $message"

# need_packages installs only what is missing, and waits for another apt's lock (apt's own
# DPkg::Lock::Timeout) rather than failing at once; a failed install says what failed.
dpkg-query() { [ "${*: -1}" = here ] && echo "install ok installed"; }
as_root() {
    echo "$*" >>"$tmp/apt"
    [[ "$*" != *" install "* ]] || [ -z "${install_fails:-}" ]
}
: >"$tmp/apt"
need_packages here missing >/dev/null
grep -q -- "apt-get install -y -qq -o DPkg::Lock::Timeout=$APT_LOCK_SECONDS --no-install-recommends missing\$" \
    "$tmp/apt" || fail "need_packages ran: $(cat "$tmp/apt")"
message=$(install_fails=1 need_packages missing 2>&1) && fail "a failed install passed"
[[ "$message" == *"FAIL: apt-get install missing"* ]] || fail "no line names the failure: $message"
unset -f dpkg-query as_root

# A user's build does not stop on a warning; the test command's does (NEWTON_WERROR=ON). The
# targets after -- are built, not configured. cmake is a function here, which nice cannot run.
cmake() { echo "$*" >>"$tmp/cmake"; }
for werror in "" ON; do
    : >"$tmp/cmake"
    (ROOT=$tmp NEWTON_WERROR=$werror BUILD_NICE= build_preset some -DX=1 -- a b >/dev/null)
    expected="--preset some -DNEWTON_WERROR=${werror:-OFF} -DX=1
--build --preset some -j $(nproc) --target a b"
    [ "$(cat "$tmp/cmake")" = "$expected" ] ||
        fail "NEWTON_WERROR='$werror' ran: $(cat "$tmp/cmake"), not: $expected"
done
unset -f cmake

# A label filter that matches no test fails.
if run_ctest --test-dir "$build" -L no-test-has-this-label >/dev/null 2>&1; then
    fail "run_ctest passed although no test was selected"
fi
# The table of desktops: each release runs the rows it has, names those it lacks and those it
# has but where they are not proven (marked "?"), and a release the table does not know fails.
cat >"$tmp/desktops.txt" <<'TABLE'
# name  label    releases              abilities  kind  program  start
plain   desktop  bookworm,trixie,forky -          xvfb  native   Xvfb
older   desktop  bookworm              -          xvfb  native   Xvfb
newer   desktop  bookworm,trixie?      -          xvfb  native   Xvfb
other   window   trixie                -          xvfb  native   Xvfb
TABLE
desktops_of() {
    (DESKTOP_TABLE=$tmp/desktops.txt
     pretended=$1
     release_codename() { echo "$pretended"; }
     run=$(release_desktops desktop) || exit 1
     echo "$(echo $run)/$(release_lacks desktop | xargs)/$(release_unproven desktop | xargs)")
}
for case in "bookworm:plain older newer//" "trixie:plain/older/newer" "forky:plain/older newer/"; do
    seen=$(desktops_of "${case%%:*}")
    [ "$seen" = "${case#*:}" ] || fail "${case%%:*}: run/lacks/unproven $seen, not ${case#*:}"
done
desktops_of sid >/dev/null 2>&1 && fail "a release that the table does not know passed"
named=$(DESKTOP_TABLE=$tmp/desktops.txt release_desktops window trixie | xargs)
[ "$named" = other ] || fail "the rows of a release named, not the machine's: $named, not other"
# The C++ tests' rows come from the same reader; a name that gtest or ctest would spell otherwise
# fails it.
DESKTOP_TABLE=$tmp/desktops.txt desktops cxx | grep -qxF \
    '{"newer", "desktop", {"bookworm", "trixie?"}, {}, "xvfb", "native", {"Xvfb"}},' ||
    fail "the rows given to C++ are not the table's"
sed 's/^plain /pla-in /' "$tmp/desktops.txt" >"$tmp/dashed.txt"
DESKTOP_TABLE=$tmp/dashed.txt desktops names >/dev/null 2>&1 && fail "a row named with a dash passed"

# Every stage that test.sh runs once is a test of tests/releases/control, and every such test has
# its stage: a stage left out of the control file would never run.
stages=$(sed -n 's/^once_\([a-z0-9_]*\)() {$/\1/p' "$ROOT/scripts/test.sh" | tr _ - | sort)
[ -n "$stages" ] && [ "$stages" = "$(once_stages | sort)" ] ||
    fail "test.sh's stages ($(echo $stages)) are not the control file's ($(echo $(once_stages)))"

echo "ok: cache entries and their end, a home left as it was, apt's lock, warnings as errors, empty test selections, the releases of the table of desktops, the stages that run once"
