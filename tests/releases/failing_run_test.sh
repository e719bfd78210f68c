#!/usr/bin/env bash
# A release run that ends early must end with a non-zero status and leave nothing mounted,
# nothing running in the chroot and no chroot folder: one whose step fails inside the chroot
# (the clone's checkout: the commit does not exist, so nothing is built), and one interrupted by
# Ctrl-C (SIGINT to its process group) or by SIGTERM while its tests run. Needs root and the
# cached trixie base system and root that scripts/releases.sh makes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
chroots() { find /var/tmp -maxdepth 1 -name 'newton-fractal-trixie.*' | sort; }

before=$(chroots)

# Nothing of a run is left: no chroot folder, no mount, no process inside.
expect_nothing_left() {
    [ "$(chroots)" = "$before" ] || fail "a chroot folder was left: $(chroots)"
    # The chroot's mounts are private to its namespace; one seen here reached the machine's own.
    ! grep -q " /var/tmp/newton-fractal-trixie\." /proc/mounts ||
        fail "still mounted: $(grep /var/tmp/newton-fractal-trixie /proc/mounts)"
    local process
    for process in /proc/[0-9]*; do
        case "$(readlink "$process/root" 2>/dev/null)$(readlink "$process/cwd" 2>/dev/null)" in
        */var/tmp/newton-fractal-trixie.*) fail "process ${process#/proc/} still runs in a chroot" ;;
        esac
    done
}

status=0
missing=0000000000000000000000000000000000000000
output=$(env -u NEWTON_REFRESH NEWTON_COMMIT=$missing bash "$ROOT/scripts/releases.sh" trixie 2>&1) ||
    status=$?
echo "$output"
[ "$status" -ne 0 ] || fail "the release run passed although its checkout failed"
# It must have failed where it should: in the run's checkout, not earlier (no base system, no
# network, or the root's provisioning, which clones the same commit).
grep -q "no commit $missing in the clone for the run" <<<"$output" ||
    fail "the release run failed before it reached the run's checkout"
expect_nothing_left
echo "ok: a failing release run ended with status $status and left nothing behind"

# Interrupted while the run's build goes on in the chroot. Job control gives the run a process
# group of its own with SIGINT not ignored, as a terminal's foreground job has.
set -m
run=
# A run left by a failing check goes with this script.
trap '[ -z "$run" ] || kill -TERM "$run" 2>/dev/null || true' EXIT
for signal in INT TERM; do
    log=$(mktemp)
    env -u NEWTON_REFRESH NEWTON_SCOPE=release bash "$ROOT/scripts/releases.sh" trixie >"$log" 2>&1 &
    run=$!
    # Until the chroot's build has started, for up to ten minutes (its root may still be made).
    for _ in $(seq 6000); do
        if grep -q "^Building release" "$log" || ! kill -0 "$run" 2>/dev/null; then break; fi
        sleep 0.1
    done
    grep -q "^Building release" "$log" || { cat "$log"; fail "the run did not reach its build"; }
    sleep 2
    sent=$(date +%s%N)
    if [ "$signal" = INT ]; then kill -INT -- "-$run"; else kill -TERM "$run"; fi
    status=0
    wait "$run" || status=$?
    run=
    took=$((($(date +%s%N) - sent) / 1000000))
    [ "$status" -ne 0 ] || fail "the run passed although SIG$signal ended it"
    [ "$took" -lt 10000 ] || fail "the run took $took ms to end after SIG$signal"
    expect_nothing_left
    echo "ok: SIG$signal during the tests ended the run in $took ms with status $status, nothing left"
    rm -f "$log"
done
