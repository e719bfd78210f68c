#!/usr/bin/env bash
# The project's documents hold together: every relative link in README.md, CHANGELOG.md, docs/
# and bench/README.md leads to a file or folder of the clone, and README.md names both of its
# commands.
set -euo pipefail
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
[ "$failed" -eq 0 ] && echo "ok: every relative link resolves, and README.md names both commands"
exit "$failed"
