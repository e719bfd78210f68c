#!/usr/bin/env bash
# Checks the hosted CI's workflow (.github/workflows/), which has never run here, offline: its
# YAML with Debian's yamllint, and its keys and values against GitHub's schema with
# action-validator, installed from the npm registry that npm's configuration names, by the hashes
# of package-lock.json (npm ci refuses a package whose hash differs), into the cache.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"

need_packages "${WORKFLOW_PACKAGES[@]}"
# The machine's certificates where the test command passes them on (a proxy's own among them).
[ -z "${NEWTON_MACHINE_CA:-}" ] || export npm_config_cafile=$NEWTON_MACHINE_CA
here=$ROOT/tests/workflow
validator=$CACHE/action-validator-$(cat "$here/package.json" "$here/package-lock.json" | sha256sum | cut -c1-16)
if [ ! -x "$validator/node_modules/.bin/action-validator" ]; then
    # Made aside and moved in whole, so that a run cut short or another run at once leaves no
    # half-made copy; npm's own cache of downloads stays in the cache too, not in the home.
    mkdir -p "$CACHE"
    made=$(mktemp -d "$validator.new.XXXXXX")
    trap 'rm -rf "$made"' EXIT
    cp "$here/package.json" "$here/package-lock.json" "$made/"
    (cd "$made" && npm_config_cache="$CACHE/npm" npm ci --ignore-scripts --no-audit --no-fund \
        --loglevel=error)
    mv -T "$made" "$validator" 2>/dev/null || rm -rf "$made"
fi
for workflow in "$ROOT"/.github/workflows/*.yml; do
    yamllint -s -c "$here/yamllint.yml" "$workflow"
    "$validator/node_modules/.bin/action-validator" "$workflow"
    echo "The workflow ${workflow#"$ROOT"/} is valid YAML and follows the workflow schema"
done
