#!/usr/bin/env bash
# Removes everything the scripts keep outside the clone and says how much it freed: the test
# command's cache in /var/cache/newton-fractal (the roots, their downloads, the builds for
# Windows, the browser and the other architectures, Wine's prefix), asking for root for it, and
# the cache that the scripts keep in the user's own cache folder when run without root
# (~/.cache/newton-fractal). Mesa's shader cache, which every program shares, stays. A run that
# is still going keeps its cache: nothing is removed from it then.
#   bash scripts/clean.sh    (or NEWTON_CACHE=FOLDER bash scripts/clean.sh for that one only)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Removes the cache folder CACHE unless a run still uses it; says what it freed.
remove_cache() {
    local cache=$1 lock size
    [ -d "$cache" ] || { echo "Nothing to remove: there is no $cache"; return 0; }
    # A run's chroot or a making in progress holds a lock in the cache, or a mount under it.
    if grep -q " $cache/" /proc/mounts || grep -q " /var/tmp/newton-fractal-" /proc/mounts; then
        echo "A run is still using $cache: nothing removed" >&2
        return 1
    fi
    for lock in "$cache"/*.lock "$cache"/releases/*.lock "$cache"/subids/run.*; do
        [ -e "$lock" ] || continue
        flock -n "$lock" true ||
            { echo "A run is still using ${lock%.lock}: nothing removed" >&2; return 1; }
    done
    size=$(du -sh "$cache" | cut -f1)
    rm -rf --one-file-system "$cache"
    echo "Removed $cache: freed $size"
}

# The cache of whoever runs this (NEWTON_CACHE's, the machine's for root, the user's own for
# anyone else), then, for a user, the machine's as root.
status=0
# Root's subordinate ids that a killed run left are noted in the machine's cache: they go first.
if [ "$(id -u)" -eq 0 ] && [ "$CACHE" = "$MACHINE_CACHE" ]; then
    source "$ROOT/scripts/subids.sh"
    take_out_subids
fi
remove_cache "$CACHE" || status=1
if [ -z "${NEWTON_CACHE:-}" ] && [ "$(id -u)" -ne 0 ]; then
    if [ -d "$MACHINE_CACHE" ]; then
        as_root bash "$ROOT/scripts/clean.sh" || status=1
    else
        echo "Nothing to remove: there is no $MACHINE_CACHE"
    fi
fi
exit "$status"
