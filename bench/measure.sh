#!/usr/bin/env bash
# Measures the real newton-fractal binary under its own Xvfb, RUNS times (default 5):
#   complete  seconds from the process's start until the window shows the complete picture
#             (read back every ~30 ms, so that is its resolution)
#   peak_rss  the process's peak resident memory (VmHWM), in MiB
#   idle_cpu  CPU seconds the process uses per second of wall time once the picture is complete,
#             over IDLE_SECONDS (default 5); the idle loop sleeps 16 ms a turn
# then the median, minimum and maximum of each. Needs a release build (scripts/test.sh makes one).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

RUNS=${RUNS:-5}
IDLE_SECONDS=${IDLE_SECONDS:-5}
program="$ROOT/build/release/newton-fractal"
xwindow="$ROOT/build/release/tests/xwindow"
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

start_xvfb
trap 'kill "${pid:-}" 2>/dev/null || true; stop_xvfb' EXIT

results=()
printf '%-4s %10s %10s %10s\n' run complete peak_rss idle_cpu
for run in $(seq "$RUNS"); do
    begin=$(date +%s.%N)
    "$program" &
    pid=$!
    "$xwindow" "Newton fractal" 120 wait
    complete=$(awk -v a="$begin" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
    before=$(cpu_ticks "$pid")
    sleep "$IDLE_SECONDS"
    after=$(cpu_ticks "$pid")
    idle=$(awk -v d=$((after - before)) -v t="$ticks" -v s="$IDLE_SECONDS" 'BEGIN { print d / t / s }')
    rss=$(awk '/VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
    "$xwindow" "Newton fractal" 10 close
    wait "$pid"
    printf '%-4s %10.2f %10s %10.4f\n' "$run" "$complete" "$rss" "$idle"
    results+=("$complete $rss $idle")
done

summary() {
    local column=$1
    printf '%s\n' "${results[@]}" | awk -v c="$column" '{ print $c }' | sort -g |
        awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                                 printf "%10.4g (%g-%g)", m, v[1], v[NR] }'
}
printf 'median (min-max) over %s runs\n' "$RUNS"
printf '  complete  %s s\n' "$(summary 1)"
printf '  peak_rss  %s MiB\n' "$(summary 2)"
printf '  idle_cpu  %s CPU s per s\n' "$(summary 3)"
