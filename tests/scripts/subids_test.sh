#!/usr/bin/env bash
# Root's subordinate ids for the testbeds: a range is there while any run holds it and gone after
# the last, whatever run added it; a range that root already had, and every other line, stays as
# it was; a file that was not there is not left; a run killed outright holds nothing. On files of
# its own, not the machine's.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
source "$ROOT/scripts/subids.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
SUBIDS_FILES=("$tmp/subuid" "$tmp/subgid")
SUBIDS_DIR=$tmp/holds
files() { cat "${SUBIDS_FILES[@]}" 2>/dev/null || echo "(none)"; }
has_range() { grep -q -x -F "$SUBIDS_RANGE" "$1"; }

# Each case: what the files hold before (none: no files), and whether root has a range there.
while IFS='|' read -r name before; do
    rm -rf "$tmp/holds" "${SUBIDS_FILES[@]}"
    if [ "$before" != none ]; then
        for file in "${SUBIDS_FILES[@]}"; do printf '%b' "$before" >"$file"; done
    fi
    start=$(files)
    hold_subids
    for file in "${SUBIDS_FILES[@]}"; do
        grep -q '^root:' "$file" || fail "$name: root has no range in $file while a run holds it"
    done
    # Root's own range serves: nothing is added to it.
    ! grep -q '^root:' <<<"$start" || [ "$(files)" = "$start" ] ||
        fail "$name: a range was added beside root's own: $(files)"
    # A second run holds it too; the first to end leaves it for the second.
    (
        SUBIDS_HOLDER=
        hold_subids
        sleep 0.5
        release_subids
    ) &
    second=$!
    sleep 0.2
    held=$(files)
    release_subids
    [ "$(files)" = "$held" ] || fail "$name: the first run to end took the range from the second"
    wait "$second"
    [ "$(files)" = "$start" ] || fail "$name: after both runs the files hold $(files), not $start"
    echo "ok: $name"
done <<'CASES'
no files|none
empty files|
another user's range only|alice:100000:65536\n
root's own range|alice:100000:65536\nroot:165536:65536\n
CASES

# A run killed outright leaves its hold behind, unheld: the next run to end takes the range out.
rm -rf "$tmp/holds" "${SUBIDS_FILES[@]}"
: >"$tmp/subuid"
: >"$tmp/subgid"
{ (hold_subids; kill -KILL $BASHPID); } 2>/dev/null || true
has_range "$tmp/subuid" || fail "the killed run added no range"
hold_subids
release_subids
! has_range "$tmp/subuid" && ! has_range "$tmp/subgid" ||
    fail "the range that a killed run added was left: $(files)"
echo "ok: a range that a run killed outright added goes with the next run"

# What a killed run added goes with scripts/clean.sh too, before the note of it does; not while
# a run holds the range.
rm -rf "$tmp/holds" "${SUBIDS_FILES[@]}"
: >"$tmp/subuid"
: >"$tmp/subgid"
{ (hold_subids; kill -KILL $BASHPID); } 2>/dev/null || true
(hold_subids; sleep 0.5) &
holder=$!
sleep 0.2
take_out_subids
has_range "$tmp/subuid" || fail "clean.sh's take-out took the range from a run that holds it"
wait "$holder"
take_out_subids
! has_range "$tmp/subuid" && ! has_range "$tmp/subgid" ||
    fail "clean.sh's take-out left the range that a killed run added: $(files)"
echo "ok: a range that a run killed outright added goes with clean.sh, once no run holds it"
