#!/usr/bin/env bash
# A release run removes the run folders that killed runs left, but not one that a run holds. A
# release run that ends early must end with a non-zero status and leave nothing mounted, nothing
# running in its testbed, no run folder, no temporary file and root's subordinate ids as they were:
# one whose step fails (the clone's checkout: the commit does not exist, so nothing is built), and
# one interrupted by Ctrl-C (SIGINT to its process group) or by SIGTERM while its package is
# built, while its base system is made and while its testbed is made (these last two, in a cache
# of their own, must leave no half-made entry either), and, where the machine runs the releases
# at once, a run of all three interrupted by Ctrl-C while they unpack and build. Needs root; it
# makes the trixie base system and testbed first where scripts/releases.sh has none cached.
# Another clone's run may go on meanwhile: this test's runs unpack their testbeds and keep their
# temporary files in a folder of their own, which is all that it looks at, and it checks root's
# subordinate ids as they were only while no other run holds them.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
source "$ROOT/scripts/subids.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
# Not a name that a run's folder has, so that no other run takes it for a killed run's.
runs=$(mktemp -d /var/tmp/newton-fractal-failing-test.XXXXXX)
# Until the runs start (clean_up, below): the folder goes however the test ends.
trap 'rm -rf --one-file-system "$runs"' EXIT
export NEWTON_RUN_FOLDERS=$runs
run_folders() { find "$runs" -mindepth 1 -maxdepth 1 -name 'newton-fractal-*.*' | sort; }
# The runs' temporary folder (TMPDIR), which must be empty after each.
temp=$runs/tmp
mkdir "$temp"

subids() { cat "${SUBIDS_FILES[@]}" 2>/dev/null || true; }
# Whether a run holds root's subordinate ids: 0 if one does, 1 if none does, 2 (and a line) where
# a hold is left that no run holds, a run's that did not let go. Under the edit lock, so that no
# hold is half made.
subids_held() {
    local holder held=1
    for holder in "$SUBIDS_DIR"/run.*; do
        [ -e "$holder" ] || continue
        if flock -n "$holder" true; then
            echo "FAIL: a run left its hold on root's subordinate ids: $holder" >&2
            return 2
        fi
        held=0
    done
    return "$held"
}
subids_now() {
    local status=0
    with_subids_locked subids_held || status=$?
    [ "$status" -ne 2 ] || exit 1
    return "$status"
}
# The files as found, where no run held them at the start (otherwise another run's range is in
# them, and they are checked only for what runs added, once no run holds them).
mkdir -p "$SUBIDS_DIR"
subids_found='' found_known=''
if ! subids_now; then
    subids_found=$(subids)
    found_known=1
fi

# Nothing of a run is left: no run folder, no temporary file, no mount, no process inside, no
# subordinate ids.
expect_nothing_left() {
    local process
    [ -z "$(run_folders)" ] || fail "a run folder was left: $(run_folders)"
    [ -z "$(ls -A "$temp")" ] || fail "temporary files were left: $(ls -A "$temp")"
    if ! subids_now; then
        if [ -n "$found_known" ]; then
            [ "$(subids)" = "$subids_found" ] || fail "root's subordinate ids were left: $(subids)"
        else
            [ ! -e "$SUBIDS_DIR/added" ] || fail "the range that runs added was left: $(subids)"
        fi
    fi
    # The testbed's mounts are private to its namespaces; one seen here reached the machine's own.
    ! grep -q " $runs/" /proc/mounts || fail "still mounted: $(grep " $runs/" /proc/mounts)"
    for process in /proc/[0-9]*; do
        case "$(readlink "$process/root" 2>/dev/null) $(readlink "$process/cwd" 2>/dev/null)" in
        "$runs"/* | *" $runs"/*)
            fail "process ${process#/proc/} still runs in a testbed: $(tr '\0' ' ' 2>/dev/null <"$process/cmdline")" ;;
        esac
    done
}

# The base systems and testbeds that the runs use, made first where none is cached for this week
# (the week may have turned since the releases' runs made theirs): trixie's, and where the
# releases run at once, all three.
at_once=(bookworm trixie testing)
[ "$(releases_at_once)" -gt 1 ] || at_once=()
env -u NEWTON_REFRESH NEWTON_SCOPE=testbeds TMPDIR="$temp" bash "$ROOT/scripts/releases.sh" \
    trixie "${at_once[@]}"

# Folders that killed runs left, an hour old: the next run removes the one that nothing holds,
# and leaves the one that a run (here a process of this test's) holds.
dead=$(mktemp -d "$runs/newton-fractal-trixie.XXXXXX")
held=$(mktemp -d "$runs/newton-fractal-trixie.XXXXXX")
touch -d '1 hour ago' "$dead" "$held"
(exec {lock}<"$held" && flock -n "$lock" && exec sleep 600) &
holder=$!
run='' cache=''
# Whether the process PID is gone within TENTHS tenths of a second.
gone_within() {
    local pid=$1 tenths=$2
    for _ in $(seq "$tenths"); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    ! kill -0 "$pid" 2>/dev/null
}
# What the run still runs, for a failure's report: the processes below its first, with what
# each waits for.
show_run() {
    local pids
    pids=$(descendants "$run" | paste -sd,)
    [ -z "$pids" ] || ps -o pid,stat,etime,wchan:24,args -p "$pids" || true
}
# Whatever way this test ends: a run that a failing check left goes with it (killed outright
# after ten seconds, where it ignores SIGTERM too), then its folders.
clean_up() {
    if [ -n "$run" ]; then
        kill -TERM "$run" 2>/dev/null || true
        gone_within "$run" 100 || kill -KILL "$run" 2>/dev/null || true
        wait "$run" 2>/dev/null || true
    fi
    kill "$holder" 2>/dev/null || true
    [ -z "$cache" ] || rm -rf --one-file-system "$cache"
    rm -rf --one-file-system "$runs"
}
trap clean_up EXIT

status=0
missing=0000000000000000000000000000000000000000
output=$(env -u NEWTON_REFRESH NEWTON_COMMIT=$missing TMPDIR="$temp" \
    bash "$ROOT/scripts/releases.sh" trixie 2>&1) || status=$?
echo "$output"
[ ! -e "$dead" ] || fail "the run left the folder that a killed run left: $dead"
[ -d "$held" ] || fail "the run removed the folder that another run holds: $held"
kill "$holder"
wait "$holder" 2>/dev/null || true
rm -rf "$held"
echo "ok: the run removed the folder that a killed run left, and kept the one held"
[ "$status" -ne 0 ] || fail "the release run passed although its checkout failed"
# It must have failed where it should: in the run's checkout, not earlier (no base system, no
# network, or the testbed's provisioning, which clones the same commit).
grep -q "no commit $missing in the clone for the run" <<<"$output" ||
    fail "the release run failed before it reached the run's checkout"
expect_nothing_left
echo "ok: a failing release run ended with status $status and left nothing behind"

# Starts a release run of SUITES (trixie by default) with the settings given (VAR=VALUE...), waits
# until its log shows a line that starts with LINE, then SECONDS more, and ends it with SIGNAL (INT
# to its process group, as Ctrl-C does): every process of the run must have ended within 30 s,
# and the run must fail without going on to its end (the line of a release's time). Its end then
# waits for the removal of its unpacked testbeds, which takes seconds on a quiet machine and tens
# of them to minutes beside other runs, depending on the disk: the test waits ten minutes for it,
# which only a run that hangs outlasts. Sets stopped and took, in ms.
interrupt_run() {
    local signal=$1 line=$2 seconds=$3 log status=0 sent keeper
    shift 3
    # In this test's folder, which goes however the test ends.
    log=$(mktemp "$runs/log.XXXXXX")
    # A test command started where SIGINT is ignored (nohup, a script's background job) passes
    # that on, and a bash that starts with it ignored cannot trap it: the run gets SIGINT's
    # default handling back, as a terminal's foreground job has it.
    env --default-signal=INT -u NEWTON_REFRESH NEWTON_SCOPE=release TMPDIR="$temp" "$@" \
        bash "$ROOT/scripts/releases.sh" ${suites:-trixie} \
        >"$log" 2>&1 &
    run=$!
    # For up to ten minutes: its testbed may still be made.
    for _ in $(seq 6000); do
        if grep -q "^$line" "$log" || ! kill -0 "$run" 2>/dev/null; then break; fi
        sleep 0.1
    done
    grep -q "^$line" "$log" || { cat "$log"; fail "the run did not reach \"$line\""; }
    sleep "$seconds"
    kill -0 "$run" 2>/dev/null || { cat "$log"; fail "the run ended before SIG$signal"; }
    # The unshare that holds the run's PID namespace: it ends only once every process in there
    # has.
    keeper=$(for child in $(cat "/proc/$run/task/$run/children"); do
        [ "$(cat "/proc/$child/comm" 2>/dev/null)" != unshare ] || echo "$child"
    done)
    [ -n "$keeper" ] || { cat "$log"; fail "the run has no PID namespace of its own"; }
    sent=$(date +%s%N)
    if [ "$signal" = INT ]; then kill -INT -- "-$run"; else kill -TERM "$run"; fi
    if ! gone_within "$keeper" 300; then
        cat "$log"
        show_run
        fail "the run's processes did not all end within 30 s of SIG$signal"
    fi
    stopped=$((($(date +%s%N) - sent) / 1000000))
    if ! gone_within "$run" 6000; then
        cat "$log"
        show_run
        fail "the run did not end within ten minutes of SIG$signal (its processes ended in $stopped ms)"
    fi
    wait "$run" || status=$?
    run=
    took=$((($(date +%s%N) - sent) / 1000000))
    ! grep -q "^== Debian .* (release) took" "$log" ||
        { cat "$log"; fail "the run went on to its end after SIG$signal"; }
    rm -f "$log"
    [ "$status" -ne 0 ] || fail "the run passed although SIG$signal ended it"
}

# Interrupted while the package's build goes on in the testbed, ten seconds after autopkgtest
# started it (the run's first build: the tests come after it). Job control gives the run a
# process group of its own with SIGINT not ignored, as a terminal's foreground job has.
set -m
for signal in INT TERM; do
    interrupt_run "$signal" "autopkgtest \[[0-9:]*\]: test package: \[" 10
    expect_nothing_left
    echo "ok: SIG$signal during the package's build ended the run's processes in $stopped ms, the run in $took ms, nothing left"
done

# Interrupted while a cache entry is made, in a cache of its own: the base system (mmdebstrap
# downloading), then the testbed (mmdebstrap's hooks at work in it; the kept base system is
# copied in, so that the run makes only the testbed).
cache=$(mktemp -d /var/tmp/newton-fractal-cache-test.XXXXXX)
base=$(ls -d -t "$CACHE"/releases/trixie-base-*/ | head -n 1)
for case in "TERM:base:5" "INT:testbed:60"; do
    IFS=: read -r signal entry seconds <<<"$case"
    if [ "$entry" = testbed ]; then
        mkdir -p "$cache/releases"
        cp -al "${base%/}" "$cache/releases/"
    fi
    interrupt_run "$signal" "Making a trixie $entry" "$seconds" NEWTON_CACHE="$cache"
    expect_nothing_left
    ! grep -q " $cache/" /proc/mounts || fail "still mounted: $(grep " $cache/" /proc/mounts)"
    for process in /proc/[0-9]*; do
        case "$(readlink "$process/root" 2>/dev/null) $(readlink "$process/cwd" 2>/dev/null) $(tr '\0' ' ' 2>/dev/null <"$process/cmdline")" in
        *"$cache"*) fail "process ${process#/proc/} of the interrupted run still runs: $(tr '\0' ' ' <"$process/cmdline")" ;;
        esac
    done
    half=$(find "$cache" -maxdepth 2 -name '*.making.*')
    [ -z "$half" ] || fail "a half-made entry was left: $half"
    echo "ok: SIG$signal while the $entry was made ended the run's processes in $stopped ms, the run in $took ms, nothing left"
done

# Interrupted while the three releases run at once, the last one started a few seconds before:
# their testbeds unpacking, a build going on.
if [ ${#at_once[@]} -gt 0 ]; then
    suites="${at_once[*]}" interrupt_run INT "Testing Debian testing (release) in the background" 20
    expect_nothing_left
    echo "ok: SIGINT while the releases ran at once ended the run's processes in $stopped ms, the run in $took ms, nothing left"
fi
