# Root's subordinate user and group ids, which autopkgtest's unshare testbeds map their users to,
# held only while runs need them. Sourced by releases.sh after common.sh.
#
# The first run that finds root without a range in /etc/subuid or /etc/subgid adds one and notes
# that in the cache; each run holds a lock of its own in the cache while it needs the range; the
# run that ends last takes out what a run added, whatever run added it (one killed outright
# included), and removes a file that a run made. A range that root already had is the
# contributor's own and stays. The files are edited in place, so that their owner and mode stay.

# Far above the ranges that useradd hands out (from 100000, 65536 a user).
SUBIDS_RANGE=root:1879048192:65536
# The files, and the runs' holds: one for the machine, whatever cache a run keeps.
SUBIDS_FILES=(/etc/subuid /etc/subgid)
SUBIDS_DIR=$MACHINE_CACHE/subids

# Runs COMMAND holding the lock that every edit of the files takes.
with_subids_locked() {
    (
        flock 9
        "$@"
    ) 9>"$SUBIDS_DIR/edit.lock"
}

add_subids() {
    local file
    for file in "${SUBIDS_FILES[@]}"; do
        if [ ! -e "$file" ]; then
            : >"$file"
            echo "$file" >>"$SUBIDS_DIR/made"
        fi
        grep -q '^\(root\|0\):' "$file" && continue
        echo "$SUBIDS_RANGE" >>"$file"
        echo "$file" >>"$SUBIDS_DIR/added"
    done
}

# Takes out the ranges that runs added, unless another run still holds its lock.
remove_subids() {
    local holder file kept
    for holder in "$SUBIDS_DIR"/run.*; do
        [ -e "$holder" ] || continue
        # A holder whose run is gone (killed outright) holds nothing.
        flock -n "$holder" rm -f "$holder" || return 0
    done
    if [ -f "$SUBIDS_DIR/added" ]; then
        while read -r file; do
            kept=$(grep -v -x -F "$SUBIDS_RANGE" "$file" || true)
            if [ -n "$kept" ]; then echo "$kept" >"$file"; else : >"$file"; fi
        done < <(sort -u "$SUBIDS_DIR/added")
        rm -f "$SUBIDS_DIR/added"
    fi
    if [ -f "$SUBIDS_DIR/made" ]; then
        while read -r file; do
            [ -s "$file" ] || rm -f "$file"
        done < <(sort -u "$SUBIDS_DIR/made")
        rm -f "$SUBIDS_DIR/made"
    fi
}

# Makes sure root has a range until release_subids, and holds it for this run. The hold is
# made under the edit lock, so that no run that ends meanwhile finds it not yet held (and takes
# it for a killed run's, and the range out).
hold_subids() {
    local edit
    mkdir -p "$SUBIDS_DIR"
    exec {edit}>"$SUBIDS_DIR/edit.lock"
    flock "$edit"
    SUBIDS_HOLDER=$(mktemp "$SUBIDS_DIR/run.XXXXXX")
    exec {SUBIDS_HOLD}<"$SUBIDS_HOLDER"
    flock -s "$SUBIDS_HOLD"
    add_subids
    exec {edit}>&-
}

# Lets go of this run's hold; the last run to let go takes out what runs added.
release_subids() {
    [ -n "${SUBIDS_HOLDER:-}" ] || return 0
    exec {SUBIDS_HOLD}<&-
    rm -f "$SUBIDS_HOLDER"
    SUBIDS_HOLDER=
    with_subids_locked remove_subids
}

# Takes out what runs killed outright added, unless a run still holds its lock: for
# scripts/clean.sh, before the note of it goes with the cache.
take_out_subids() {
    [ ! -d "$SUBIDS_DIR" ] || with_subids_locked remove_subids
}
