#!/usr/bin/env bash
# The testbeds' network (in_own_network): the command runs in a network namespace other than the
# machine's, with its own loopback up and a default route out through slirp4netns, by which it
# fetches the Release file of this machine's first apt source; its status comes back; the
# machine's own interfaces and routes are as they were, after a command that passes and one that
# fails; and a process that the command left to run on its own ends when the command is killed
# (a run's cleanup kills it so). Needs root and slirp4netns, on the machine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
source "$ROOT/scripts/network.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
machine_network() { ls /sys/class/net; cat /proc/net/route; }
before=$(machine_network)
own=$(readlink /proc/self/ns/net)
read -r uri suite < <(apt-get indextargets --no-release-info --format '$(REPO_URI) $(RELEASE)' \
    'Created-By: Packages' | head -n 1)
[ -n "$uri" ] || fail "this machine's apt sources name no archive"

# What the command sees of its network, one line each.
look() {
    readlink /proc/self/ns/net
    grep -Eq '^tap0\s+00000000' /proc/net/route && echo route || echo "no route"
    [ $(($(cat /sys/class/net/lo/flags) & 1)) -eq 1 ] && echo "loopback up" || echo "loopback down"
    local release
    release=$(mktemp)
    /usr/lib/apt/apt-helper download-file "${uri%/}/dists/$suite/InRelease" "$release" \
        >/dev/null 2>&1 && [ -s "$release" ] && echo fetched || echo "not fetched"
    rm -f "$release"
}
export -f look
export uri suite
seen=$(in_own_network bash -c look)
mapfile -t lines <<<"$seen"
[ "${lines[0]}" != "$own" ] || fail "the command ran in the machine's own network namespace"
[ "${lines[1]}" = route ] || fail "the command's namespace has no default route through tap0"
[ "${lines[2]}" = "loopback up" ] || fail "the command's loopback is down"
[ "${lines[3]}" = fetched ] || fail "the command could not fetch ${uri%/}/dists/$suite/InRelease"
[ "$(machine_network)" = "$before" ] || fail "the machine's network changed: $(machine_network)"
echo "ok: the command ran in a network of its own that reaches the archive, the machine's unchanged"

# A command's status comes back, the machine's network as it was.
for case in "exit 3:3" "true:0"; do
    status=0
    in_own_network bash -c "${case%:*}" || status=$?
    [ "$status" -eq "${case##*:}" ] || fail "\"${case%:*}\" came back with status $status"
    [ "$(machine_network)" = "$before" ] || fail "the machine's network changed: $(machine_network)"
done
echo "ok: the command's status came back, and the machine's network stayed as it was"

# A process that the command started and left (its parent gone, as a killed parent's children
# are) ends when the command is killed: none of it can go on writing in a removed testbed.
marker=$((RANDOM * 32768 + RANDOM)).5
orphan() { pgrep -f -x "sleep $marker"; }
# Its shell's word of the kill is no news here.
in_own_network bash -c "(setsid sleep $marker &); exec sleep 600" 2>/dev/null &
command=$!
for _ in $(seq 100); do orphan >/dev/null && break; sleep 0.1; done
orphan >/dev/null || fail "the command's process did not start"
# Every process of the command, the one it left included, so that a failure can end them by id.
left=$(descendants "$command")
# The command's first process (the unshare that made the namespaces), as a run's cleanup kills
# it among its descendants.
kill -KILL $(pgrep -P "$command")
for _ in $(seq 100); do orphan >/dev/null || break; sleep 0.1; done
if orphan >/dev/null; then
    kill -KILL $left 2>/dev/null || true
    fail "a process that the command left ran on after the command was killed"
fi
wait "$command" 2>/dev/null || true
echo "ok: a process that the command left ended when the command was killed"
