#!/usr/bin/env bash
# Measures the real program on each desktop, RUNS times (default 5), the desktops taking turns:
# the Linux binary on X11 (Xvfb), Wayland (headless sway) and GNOME and KDE Plasma (each on X11,
# on Wayland and through XWayland, where installed), the Windows executable under Wine
# when scripts/windows.sh has built one, the page in Chromium, Firefox and WebKit (those that are
# installed) when scripts/web.sh has built it, and with FOREIGN=1 the arm64 build under qemu-user
# on Xvfb when scripts/cross.sh arm64 window has built it. Each run starts its own display
# server; bench/DesktopMeasure.cpp says what the three figures are. Prints every run, then the
# median, minimum and maximum of each figure per desktop, and the drawing against a bare loop of
# presents on each native desktop. Needs a release build.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

RUNS=${RUNS:-5}
IDLE_SECONDS=${IDLE_SECONDS:-5}
measure="$ROOT/build/release/bench/desktop_measure"
declare -A programs=([x11]="$ROOT/build/release/newton-fractal"
                     [wayland]="$ROOT/build/release/newton-fractal")
desktops=(x11 wayland)
# The Windows executable and the page that scripts/windows.sh and scripts/web.sh built and named
# in the release build, when they did.
cached() {
    sed -n "s/^$1:[A-Z]*=//p" "$ROOT/build/release/CMakeCache.txt"
}
windows_exe=$(cached NEWTON_WINDOWS_EXE)
web_dir=$(cached NEWTON_WEB_DIR)
if [ -n "$windows_exe" ] && [ -f "$windows_exe" ]; then
    programs[wine]=$windows_exe
    desktops+=(wine)
fi
# Another architecture's build under qemu-user, when scripts/cross.sh ARCH window has named it
# and FOREIGN=1 asks for it: emulated, one drawing takes minutes.
foreign_program=$(cached NEWTON_FOREIGN_PROGRAM)
if [ -n "${FOREIGN:-}" ] && [ -n "$foreign_program" ] && [ -f "$foreign_program" ]; then
    programs[foreign]=$foreign_program
    desktops+=(foreign)
    NEWTON_FOREIGN_ROOT=$(cached NEWTON_FOREIGN_ROOT)
    NEWTON_FOREIGN_EMULATOR=$(cached NEWTON_FOREIGN_EMULATOR)
    export NEWTON_FOREIGN_ROOT NEWTON_FOREIGN_EMULATOR
fi
# The page in each browser engine that is installed: only the time to the complete picture,
# from the page's navigation, as the page's test reads it back.
# GNOME and KDE Plasma, where their window managers and compositors are installed.
declare -A desktop_tools=([gnome-x11]=mutter [gnome-wayland]=gnome-shell
                         [gnome-xwayland]=gnome-shell [kde-x11]=kwin_x11
                         [kde-wayland]=kwin_wayland [kde-xwayland]=kwin_wayland)
for desktop in gnome-x11 gnome-wayland gnome-xwayland kde-x11 kde-wayland kde-xwayland; do
    if command -v "${desktop_tools[$desktop]}" >/dev/null; then
        programs[$desktop]="$ROOT/build/release/newton-fractal"
        desktops+=("$desktop")
    fi
done
declare -A engines=([chromium]=chromium [firefox]=firefox-esr [webkit]=WebKitWebDriver)
if [ -n "$web_dir" ] && [ -f "$web_dir/newton-fractal.html" ]; then
    for engine in chromium firefox webkit; do
        command -v "${engines[$engine]}" >/dev/null && desktops+=("$engine")
    done
fi

measure_once() {
    local desktop=$1
    if [ -n "${engines[$desktop]:-}" ]; then
        local seconds
        seconds=$(/usr/bin/python3 "$ROOT/tests/web/page_test.py" "$desktop" "$web_dir" \
            "$ROOT/build/release/tests/expected_picture" \
            Page.test_picture_grows_from_the_top_and_ends_exact 2>&1 |
            sed -n 's/^complete picture in the page after \([0-9.]*\) s.*/\1/p')
        [ -n "$seconds" ] || { echo "the page did not complete in $desktop" >&2; return 1; }
        echo "$seconds - -"
        return 0
    fi
    "$measure" "$desktop" "${programs[$desktop]}" "$IDLE_SECONDS"
}

results=()
printf '%-14s %-4s %10s %10s %10s\n' desktop run complete peak_rss idle_cpu
for run in $(seq "$RUNS"); do
    for desktop in "${desktops[@]}"; do
        figures=$(measure_once "$desktop")
        printf '%-14s %-4s %10s %10s %10s\n' "$desktop" "$run" $figures
        results+=("$desktop $figures")
    done
done

summary() {
    local desktop=$1 column=$2
    printf '%s\n' "${results[@]}" | awk -v d="$desktop" -v c="$column" '$1 == d { print $c }' |
        sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                                          printf "%10.4g (%g-%g)", m, v[1], v[NR] }'
}
printf 'median (min-max) over %s runs\n' "$RUNS"
for desktop in "${desktops[@]}"; do
    if [ -n "${engines[$desktop]:-}" ]; then
        printf '%-14s complete %s s\n' "$desktop" "$(summary "$desktop" 2)"
        continue
    fi
    printf '%-14s complete %s s   peak_rss %s MiB   idle_cpu %s CPU s per s\n' "$desktop" \
        "$(summary "$desktop" 2)" "$(summary "$desktop" 3)" "$(summary "$desktop" 4)"
done

# Whether the program or the desktop sets the pace: the drawing loop against a bare loop of 720
# presents, in the same process, on each native desktop, once.
echo "drawing ÷ present floor, and the floor (720 presents, ms), one run each"
for desktop in "${desktops[@]}"; do
    case $desktop in wine | foreign | chromium | firefox | webkit) continue ;; esac
    "$measure" "$desktop" --run "$ROOT/build/release/bench/newton_window_bench" \
        --benchmark_filter=BM_DrawingAgainstPresentFloor 2>/dev/null |
        sed -n "s|.*drawing/floor=\([0-9.]*\) floor_ms=\([0-9.k]*\).*|$desktop \1 \2|p"
done
