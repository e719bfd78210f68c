# A network namespace for each testbed. Sourced by releases.sh after common.sh; needs root and
# slirp4netns.

# Runs COMMAND in a network namespace of its own, which reaches the archive through slirp4netns's
# user-mode network, with the machine's loopback shut out: the X servers of testbeds that run at
# once (this run's releases, another clone's run) then never meet through the abstract sockets of
# the machine's namespace. It also runs in a PID namespace of its own, whose first process is killed
# with the unshare that made it (--kill-child): the kernel then ends every process in it, also one
# forked after a kill's look at the process tree, so that nothing of the command goes on writing
# once it is killed; its /proc is that namespace's. Waits for COMMAND in the background, so that a
# signal's trap runs at once.
in_own_network() {
    local own pid network tries log status=0
    own=$(readlink /proc/self/ns/net)
    # bash stays the namespace's first process, which reaps what is left to it.
    unshare --net --pid --fork --kill-child --mount-proc bash -c 'for tries in $(seq 100); do
            if grep -Eq "^tap0\s+00000000" /proc/net/route; then "$@"; exit; fi
            sleep 0.1
        done
        echo "FAIL: the network namespace got no route to the archive" >&2
        exit 1' in-own-network "$@" &
    pid=$!
    # slirp4netns configures the namespace of the process it is given: wait until that is the
    # new one, never the machine's own.
    in_new_network() {
        [ "$(readlink "/proc/$pid/ns/net" 2>/dev/null || echo "$own")" != "$own" ]
    }
    for tries in $(seq 100); do
        in_new_network && break
        sleep 0.05
    done
    if ! in_new_network; then
        kill "$pid" 2>/dev/null
        echo "FAIL: no network namespace of its own for $1" >&2
        return 1
    fi
    log=$(mktemp)
    slirp4netns --configure --mtu=65520 --disable-host-loopback "$pid" tap0 >"$log" 2>&1 &
    network=$!
    wait "$pid" || status=$?
    kill "$network" 2>/dev/null
    wait "$network" 2>/dev/null || true
    # What slirp4netns said, where the command failed.
    [ "$status" -eq 0 ] || sed 's/^/slirp4netns: /' "$log" >&2
    rm -f "$log"
    return "$status"
}
