#!/usr/bin/env bash
# The project's documents hold together: every relative link in README.md, CHANGELOG.md, docs/
# and bench/README.md leads to a file or folder of the clone; README.md, which speaks to users,
# names both of its commands, stays within 120 lines, and holds no commit hash and no test's name
# (those belong in docs/, beside the claims they prove); and the fast suite's command in
# docs/developing.md's code block, run as written where BUILD (the build under test) is the
# release preset's, runs the fast suite's tests.
#   bash tests/scripts/docs_test.sh [BUILD]
set -euo pipefail
build=${1:-}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"

failed=0
for file in README.md CHANGELOG.md docs/*.md bench/README.md; do
    # Markdown links and images: ](target), with any #anchor or title left off.
    while read -r target; do
        case $target in
        http://* | https://* | mailto:* | '#'*) continue ;;
        esac
        path=${target%%#*}
        if [ ! -e "$(dirname "$file")/$path" ]; then
            echo "FAIL: $file links to $target, which is not in the clone" >&2
            failed=1
        fi
    done < <(grep -o '](\([^)]*\))' "$file" | sed 's/^](\([^) ]*\).*/\1/')
done
for command in "bash scripts/run.sh" "bash scripts/test.sh"; do
    grep -qF "$command" README.md || { echo "FAIL: README.md does not name $command" >&2; failed=1; }
done
lines=$(wc -l <README.md)
[ "$lines" -le 120 ] || { echo "FAIL: README.md has $lines lines, more than 120" >&2; failed=1; }
# A commit hash: 7 to 40 hexadecimal digits with both a letter and a digit among them.
hashes=$(grep -noE '\b[0-9a-f]{7,40}\b' README.md | grep -E ':.*[a-f]' | grep -E ':.*[0-9]' || true)
[ -z "$hashes" ] || { echo "FAIL: README.md names commits: $hashes" >&2; failed=1; }
# Test names: ctest's (window_NAME, *_tests, script_helpers), gtest's suites, the benchmarks.
tests=$(grep -noE '\bwindow_[a-z0-9_]+|\b[a-z_]+_tests\b|\bscript_helpers\b|\b(On|Headless)/[A-Za-z]+|\bBM_[A-Za-z]+' \
    README.md || true)
[ -z "$tests" ] || { echo "FAIL: README.md names tests: $tests" >&2; failed=1; }
# The first line of the code block after "**The fast suite**".
fast=$(awk '/^\*\*The fast suite\*\*/ { found = 1 } found && block { print; exit }
    found && /^```sh$/ { block = 1 }' docs/developing.md)
if [ -z "$fast" ]; then
    echo "FAIL: docs/developing.md has no code block for the fast suite" >&2
    failed=1
elif [ -n "$build" ] && [ "$(realpath "$build")" = "$(realpath -m build/release)" ]; then
    output=$(bash -c "$fast" 2>&1) || { echo "$output" >&2; echo "FAIL: $fast failed" >&2; failed=1; }
    for test in unit_tests expected_picture_tests sdl_layer_tests; do
        grep -qE "Test +#[0-9]+: $test .* Passed" <<<"$output" ||
            { echo "FAIL: $fast did not run $test: $output" >&2; failed=1; }
    done
    [ "$failed" -ne 0 ] || echo "ok: $fast, from docs/developing.md, runs the fast suite"
fi
[ "$failed" -eq 0 ] &&
    echo "ok: every relative link resolves; README.md names both commands, in $lines lines, and no commit or test"
exit "$failed"
