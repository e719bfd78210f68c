#!/usr/bin/env bash
# Removes everything the test command keeps (the roots, their downloads, the builds for Windows,
# the browser and the other architectures, Wine's prefix) and says how much it freed. A run that
# is still going keeps it: nothing is removed then.
#   sudo bash scripts/clean.sh    (or NEWTON_CACHE=FOLDER bash scripts/clean.sh for another one)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [ "$(id -u)" -ne 0 ] && [ -z "${NEWTON_CACHE:-}" ]; then
    as_root bash "$ROOT/scripts/clean.sh"
    exit
fi
[ -d "$CACHE" ] || { echo "Nothing to remove: there is no $CACHE"; exit 0; }
# A run's chroot or a making in progress holds a lock in the cache, or a mount under it.
if grep -q " $CACHE/" /proc/mounts || grep -q " /var/tmp/newton-fractal-" /proc/mounts; then
    echo "A run is still using $CACHE: nothing removed" >&2
    exit 1
fi
lock=
for lock in "$CACHE"/*.lock "$CACHE"/releases/*.lock; do
    [ -e "$lock" ] || continue
    flock -n "$lock" true || { echo "A run is still using ${lock%.lock}: nothing removed" >&2; exit 1; }
done
size=$(du -sh "$CACHE" | cut -f1)
rm -rf --one-file-system "$CACHE"
echo "Removed $CACHE: freed $size"
