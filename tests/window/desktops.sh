#!/usr/bin/env bash
# The one reader of the table of desktops (desktops.txt beside this script, or the file that
# DESKTOP_TABLE names): CMake, the scripts, the benchmarks and, through the file that CMake makes
# with "cxx", the real-window tests all ask it, so that a column means the same everywhere.
#   desktops.sh names [FILTER...]                the names of the rows that pass every filter
#   desktops.sh columns COLUMN... [-- FILTER...]  those columns of each such row, one row a line
#                                                (start, which holds spaces, only last)
#   desktops.sh cxx                              every row as a C++ initializer of SDesktopRow
# The columns: name label releases abilities kind program start. The filters: label=L, kind=K,
# program=P, can=ABILITY, and of a release R: runs=R (R has it and it is proven there),
# unproven=R (R has it, marked "?"), lacks=R (R has it not); a "!" before a filter passes the
# rows that it does not. A release that no row names fails, with a line saying so, and so does a
# row with too few columns.
set -euo pipefail

table=${DESKTOP_TABLE:-$(dirname "${BASH_SOURCE[0]}")/desktops.txt}
[ -r "$table" ] || { echo "desktops.sh: cannot read the table of desktops $table" >&2; exit 1; }

usage() {
    echo "usage: desktops.sh names [FILTER...] | columns COLUMN... [-- FILTER...] | cxx" >&2
    exit 2
}

query=${1:-}
shift || usage
columns=()
case $query in
names) columns=(name) ;;
columns)
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        columns+=("$1")
        shift
    done
    [ $# -eq 0 ] || shift
    [ ${#columns[@]} -gt 0 ] || usage
    ;;
cxx) ;;
*) usage ;;
esac
for filter in "$@"; do
    [[ "$filter" =~ ^!?(label|kind|program|can|runs|unproven|lacks)=[^\ ]+$ ]] ||
        { echo "desktops.sh: no such filter: $filter" >&2; exit 2; }
done

awk -v query="$query" -v columns="${columns[*]}" -v filters="$*" -v table="$table" '
function fail(why) { print "desktops.sh: " why > "/dev/stderr"; failed = 1; exit 1 }
function has(list, word) { return ("," list ",") ~ ("," word ",") }
# Whether release r has the row, proven ("") or marked "?" ("?").
function has_release(r, mark) { return has($3, r mark) }
function holds(key, value) {
    if (key == "label") return $2 == value
    if (key == "kind") return $5 == value
    if (key == "program") return $6 == value
    if (key == "can") return has($4, value)
    if (key == "runs") return has_release(value, "")
    if (key == "unproven") return has_release(value, "[?]")
    return !has_release(value, "") && !has_release(value, "[?]")  # lacks
}
function passes(   i, kv, negated) {
    for (i = 1; i <= nfilters; i++) {
        split(filter[i], kv, "=")
        negated = sub(/^!/, "", kv[1])
        if (holds(kv[1], kv[2]) == negated) return 0
    }
    return 1
}
function start(   i, s) {
    s = $7
    for (i = 8; i <= NF; i++) s = s " " $i
    return s
}
function column(name) {
    if (name == "name") return $1
    if (name == "label") return $2
    if (name == "releases") return $3
    if (name == "abilities") return $4
    if (name == "kind") return $5
    if (name == "program") return $6
    if (name == "start") return start()
    fail("no such column: " name)
}
function quoted(list,   n, words, i, s) {
    n = split(list, words, /[ ,]/)
    s = ""
    for (i = 1; i <= n; i++) {
        if (words[i] == "-" || words[i] == "") continue
        s = s (s == "" ? "" : ", ") "\"" words[i] "\""
    }
    return "{" s "}"
}
BEGIN {
    nfilters = split(filters, filter, " ")
    ncolumns = split(columns, column_name, " ")
}
/^#/ || !NF { next }
{
    if (NF < 7) fail(table ": a row with too few columns: " $0)
    # The name is also the ctest and gtest name: letters, digits and underscores only.
    if ($1 !~ /^[a-z0-9_]+$/) fail(table ": a name other than lower-case letters, digits and _: " $1)
    n = split($3, releases, ",")
    for (i = 1; i <= n; i++) { sub(/[?]$/, "", releases[i]); known[releases[i]] = 1 }
    rows[++nrows] = $0
}
END {
    if (failed) exit 1
    for (i = 1; i <= nfilters; i++) {
        split(filter[i], kv, "=")
        sub(/^!/, "", kv[1])
        if ((kv[1] == "runs" || kv[1] == "unproven" || kv[1] == "lacks") && !(kv[2] in known))
            fail("the table of desktops knows no release \"" kv[2] "\"; add it to " table)
    }
    for (r = 1; r <= nrows; r++) {
        $0 = rows[r]
        if (query == "cxx") {
            printf "{\"%s\", \"%s\", %s, %s, \"%s\", \"%s\", %s},\n", $1, $2, quoted($3),
                   quoted($4), $5, $6, quoted(start())
            continue
        }
        if (!passes()) continue
        line = ""
        for (c = 1; c <= ncolumns; c++) {
            if (column_name[c] == "start" && c < ncolumns) fail("start can only be the last column")
            line = line (c > 1 ? " " : "") column(column_name[c])
        }
        print line
    }
}' "$table"
