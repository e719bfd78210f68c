#!/usr/bin/env bash
# A release run whose step fails inside the chroot (here the clone's checkout: the commit does
# not exist, so nothing is built) must end with a non-zero status and leave nothing mounted,
# nothing running in the chroot and no chroot folder. Needs root and the cached trixie base
# system that scripts/releases.sh makes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
chroots() { find /var/tmp -maxdepth 1 -name 'newton-fractal-trixie.*' | sort; }

before=$(chroots)
status=0
missing=0000000000000000000000000000000000000000
output=$(env -u NEWTON_REFRESH NEWTON_COMMIT=$missing bash "$ROOT/scripts/releases.sh" trixie 2>&1) ||
    status=$?
echo "$output"
[ "$status" -ne 0 ] || fail "the release run passed although its checkout failed"
# It must have failed where it should, not earlier (no base system, no network).
grep -q "no commit $missing in the clone" <<<"$output" ||
    fail "the release run failed before it reached the checkout"
[ "$(chroots)" = "$before" ] || fail "a chroot folder was left: $(chroots)"
# The chroot's mounts are private to its namespace; one seen here reached the machine's own.
! grep -q " /var/tmp/newton-fractal-trixie\." /proc/mounts ||
    fail "still mounted: $(grep /var/tmp/newton-fractal-trixie /proc/mounts)"
for process in /proc/[0-9]*; do
    case "$(readlink "$process/root" 2>/dev/null)$(readlink "$process/cwd" 2>/dev/null)" in
    */var/tmp/newton-fractal-trixie.*) fail "process ${process#/proc/} still runs in a chroot" ;;
    esac
done
echo "ok: a failing release run ended with status $status and left nothing behind"
