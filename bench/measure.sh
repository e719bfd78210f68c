#!/usr/bin/env bash
# Measures the real program on each desktop of the table of desktops that this Debian release
# runs, RUNS times (default 5), the desktops taking turns: the Linux binary on X11 (Xvfb),
# Wayland (headless sway) and the desktops users run (GNOME, KDE Plasma, Cinnamon, Xfce, labwc)
# where installed, the Windows executable under Wine when scripts/windows.sh has built one, the
# page in Chromium, Firefox and WebKit (those that are installed) when scripts/web.sh has built
# it, and with FOREIGN=1 the arm64 build under qemu-user when scripts/cross.sh arm64 window has
# built it. Each run starts its own display server; bench/DesktopMeasure.cpp says what the four
# figures are. Prints every run, then the median, minimum and maximum of each figure per
# desktop, the drawing against its floor program's on each native desktop (bench/WindowFloor.cpp,
# and fails where it is too slow for it), and the page against its floor page
# (bench/PageFloor.cpp) in each engine. With EACH_KIND=1, only the first
# desktop of each kind of the table and the first browser engine: the test command's check that
# no path of it has rotted. Needs a release build.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

RUNS=${RUNS:-5}
IDLE_SECONDS=${IDLE_SECONDS:-5}
measure="$ROOT/build/release/bench/desktop_measure"
program="$ROOT/build/release/newton-fractal"
# Each desktop of the table of desktops that this release runs and whose display server or window
# manager is installed:
# this build's program on the native ones, the Windows executable under Wine when
# scripts/windows.sh has built one, and with FOREIGN=1 the build that scripts/cross.sh arm64
# window has made and named in its emulated.env (emulated, one drawing takes minutes).
# Only the rows that this release runs: not those where the program is not proven yet, nor those
# where its window cannot be read back (the complete picture is not seen there).
declare -A programs=() kinds_seen=()
desktops=()
while read -r desktop kind runs tool _; do
    command -v "$tool" >/dev/null || continue
    [ -z "${EACH_KIND:-}" ] || [ -z "${kinds_seen[$kind]:-}" ] || continue
    case $runs in
    windows) programs[$desktop]="$ROOT/build/windows/newton-fractal.exe" ;;
    foreign)
        [ -n "${FOREIGN:-}" ] && [ -f "$ROOT/build/arm64/emulated.env" ] || continue
        set -a
        source "$ROOT/build/arm64/emulated.env"
        set +a
        programs[$desktop]=$NEWTON_FOREIGN_PROGRAM
        ;;
    *) programs[$desktop]=$program ;;
    esac
    [ -f "${programs[$desktop]}" ] || continue
    desktops+=("$desktop")
    kinds_seen[$kind]=1
done < <(desktops columns name kind program start -- runs="$(release_codename)" !can=unread)
# The page in each browser engine that is installed, when scripts/web.sh has built it: only the
# time to the complete picture, from the page's navigation, as the page's test reads it back.
web_dir="$ROOT/build/web"
declare -A engines=([chromium]=chromium [firefox]=firefox-esr [webkit]=WebKitWebDriver)
if [ -f "$web_dir/newton-fractal.html" ]; then
    for engine in chromium firefox webkit; do
        command -v "${engines[$engine]}" >/dev/null || continue
        desktops+=("$engine")
        [ -z "${EACH_KIND:-}" ] || break
    done
fi

measure_once() {
    local desktop=$1
    if [ -n "${engines[$desktop]:-}" ]; then
        local seconds
        seconds=$(NEWTON_WEB_DIR=$web_dir /usr/bin/python3 -B "$ROOT/tests/web/page_test.py" \
            "$desktop" "$ROOT/build/release/tests/expected_picture" \
            Page.test_picture_grows_from_the_top_and_ends_exact 2>&1 |
            sed -n 's/^complete picture in the page after \([0-9.]*\) s.*/\1/p')
        [ -n "$seconds" ] || { echo "the page did not complete in $desktop" >&2; return 1; }
        echo "$seconds - - -"
        return 0
    fi
    "$measure" "$desktop" "${programs[$desktop]}" "$IDLE_SECONDS"
}

# Where this build's own program runs natively, its floor program runs right after it, read
# back the same way (DESKTOP/floor in the figures).
floor_program="$ROOT/build/release/bench/newton-fractal-floor"
results=()
measure_run() {
    local desktop=$1 run=$2 figures
    figures=$(measure_once "$desktop")
    printf '%-20s %-4s %10s %10s %10s %10s\n' "$desktop" "$run" $figures
    results+=("$desktop $figures")
    [ "${programs[$desktop]:-}" = "$program" ] || return 0
    figures=$("$measure" "$desktop" "$floor_program" "$IDLE_SECONDS")
    printf '%-20s %-4s %10s %10s %10s %10s\n' "$desktop/floor" "$run" $figures
    results+=("$desktop/floor $figures")
}
printf '%-20s %-4s %10s %10s %10s %10s\n' desktop run complete drawing peak_rss idle_cpu
for run in $(seq "$RUNS"); do
    for desktop in "${desktops[@]}"; do
        measure_run "$desktop" "$run"
    done
done

# The median of one figure (a column of the results) of a desktop and its minimum and maximum;
# with FORMAT=median the median alone, with FORMAT=fastest the minimum alone.
summary() {
    local desktop=$1 column=$2
    printf '%s\n' "${results[@]}" | awk -v d="$desktop" -v c="$column" '$1 == d { print $c }' |
        sort -g | awk -v format="${FORMAT:-range}" '{ v[NR] = $1 }
            END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                  if (format == "range") printf "%10.4g (%g-%g)", m, v[1], v[NR];
                  else if (format == "fastest") print v[1]; else print m }'
}
printf 'median (min-max) over %s runs\n' "$RUNS"
for desktop in "${desktops[@]}"; do
    if [ -n "${engines[$desktop]:-}" ]; then
        printf '%-20s complete %s s\n' "$desktop" "$(summary "$desktop" 2)"
        continue
    fi
    for name in "$desktop" "$desktop/floor"; do
        [ "$name" = "$desktop" ] || [ "${programs[$desktop]:-}" = "$program" ] || continue
        printf '%-20s complete %s s   drawing %s s   peak_rss %s MiB   idle_cpu %s CPU s per s\n' \
            "$name" "$(summary "$name" 2)" "$(summary "$name" 3)" "$(summary "$name" 4)" \
            "$(summary "$name" 5)"
    done
done

# Whether the program or the desktop sets the pace, on each desktop of this build's own program:
# the program's fastest drawing against its floor program's fastest, the runs least disturbed by
# the rest of the machine. The drawing may take at most MAX_PACE (default 1.5) times its floor: a
# program that waits between its rows, or presents more than once a row, fails here. Both are
# read back every 20 ms or so; on two cores the reader, the desktop and the program share them,
# and one pair's ratio swung from 0.8 to 1.4 as they met, so a desktop over the bound is measured
# again, two more pairs at most, and fails when the fastest of all its pairs is still over it.
echo "the drawing ÷ its floor program's (fastest of each), the drawing and the floor (s); the page ÷ its floor"
slow=0
for desktop in "${desktops[@]}"; do
    [ "${programs[$desktop]:-}" = "$program" ] || continue
    for pair in $(seq $((RUNS + 1)) $((RUNS + 3))); do
        drawing=$(FORMAT=fastest summary "$desktop" 3)
        floor=$(FORMAT=fastest summary "$desktop/floor" 3)
        awk -v d="$desktop" -v drawing="$drawing" -v floor="$floor" -v max="${MAX_PACE:-1.5}" \
            'BEGIN { pace = drawing / floor; printf "%s %.3f %s %s\n", d, pace, drawing, floor
                     exit pace > max }' && break
        [ "$pair" -le $((RUNS + 2)) ] || {
            echo "FAIL: the drawing on $desktop took over ${MAX_PACE:-1.5} times its floor in every pair" >&2
            slow=1
            break
        }
        measure_run "$desktop" "$pair"
    done
done
# The same for the page in each engine: the median of its complete picture above against the
# floor page's 720 presents of an unchanged buffer, both timed from the navigation, with the
# canvas read back meanwhile; the floor page once.
for desktop in "${desktops[@]}"; do
    [ -n "${engines[$desktop]:-}" ] || continue
    output=$(NEWTON_WEB_DIR=$web_dir /usr/bin/python3 -B "$ROOT/tests/web/page_test.py" "$desktop" \
        "$ROOT/build/release/tests/expected_picture" Floor.test_floor_page_presents_720_times 2>&1)
    floor=$(sed -n 's/^720 presents in the floor page after \([0-9.]*\) s$/\1/p' <<<"$output")
    [ -n "$floor" ] || { echo "FAIL: no floor page figure in $desktop:" >&2; echo "$output" >&2; exit 1; }
    complete=$(FORMAT=median summary "$desktop" 2)
    awk -v d="$desktop" -v c="$complete" -v f="$floor" \
        'BEGIN { printf "%s page %.4g (complete %s s, floor page %s s)\n", d, c / f, c, f }'
done
exit $slow
