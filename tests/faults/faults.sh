#!/usr/bin/env bash
# Puts each fault of the table below into a copy of the program, one at a time, and runs the
# real-window tests of the desktops named beside it against that copy: each run must fail. A
# fault that no longer applies to the code fails this script too, so that it is mended with the
# code. Needs a release build with its window tests (BUILD, default build/release) and the
# desktops' tools (Xvfb; sway and grim).
#   bash tests/faults/faults.sh [BUILD [FAULT...]]   the faults named, or all
#   NEWTON_FAULT_DESKTOPS="NAME..."                  each fault on these desktops of the table
#                                                    instead (ctest names: kde_x11), to see which
#                                                    of them shows it; wine builds the copy for
#                                                    Windows (scripts/windows.sh)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"

build=$(realpath "${1:-$ROOT/build/release}")
shift || true
only=" $* "
tests=$build/tests/window_tests
[ -x "$tests" ] || { echo "no window tests in $build: build the release preset first" >&2; exit 1; }

# fault (its patch, tests/faults/FAULT.patch)  the desktops where a user would see it, chosen from
# the table of desktops by their columns (each group a set of the reader's filters, joined by
# commas, of the rows that this release runs): the release build's own rows (label=window), the
# X11 one among them (can=x11), sway where the tests tile the window into other sizes
# (kind=sway,can=resize) and sway as Debian configures it, with another window
# (kind=sway,can=beside), and GNOME Shell and KWin on Wayland, whose scripting tells the
# window's size (kind=gnome-shell,program=native and kind=kwin-wayland,program=native,can=size).
# Where a desktop is missing, it cannot show that fault: sway asks for no repaint but after a
# change of the window's size, has no pointer for the tests to move, takes no keys from the
# tests with Debian 12's SDL (which crashed on them: see sway_keys in the table of desktops),
# and on its 1280 x 720 output a resizable window is tiled at its own size; the tests give a
# window on bare X11 no other size.
faults=(
    "ends-by-itself           label=window"
    "key-closes               label=window,can=keys"
    "refresh-every-second-row label=window"
    "draws-on-after-close     label=window"
    "other-title              label=window"
    "resizable                label=window,can=x11 kind=sway,can=beside"
    "no-size-limits           kind=sway,can=beside"
    "one-wrong-pixel          label=window"
    "bottom-up                label=window"
    "status-one               label=window"
    "prints-a-line            label=window"
    "no-repaint               label=window,can=x11 kind=sway,can=resize"
    "no-repaint-on-resize     kind=sway,can=resize"
    "one-event-a-turn         label=window,can=x11"
    "spins-while-idle         label=window"
    "one-row-taller           label=window kind=gnome-shell,program=native kind=kwin-wayland,program=native,can=size"
)

# The names of the rows of this release that the groups of filters choose; a group that chooses
# none fails, so that a change to the table cannot leave a fault untried.
fault_desktops() {
    local group names release
    release=$(release_codename)
    for group in "$@"; do
        names=$(desktops names runs="$release" ${group//,/ })
        [ -n "$names" ] || { echo "FAIL: no desktop of the table is $group" >&2; return 1; }
        echo "$names"
    done
}
declare -A desktops_of=()
for row in "${faults[@]}"; do
    read -r fault groups <<<"$row"
    desktops_of[$fault]=$(fault_desktops $groups | xargs) && [ -n "${desktops_of[$fault]}" ] ||
        exit 1
done

copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
# The sources as committed and changed in the work tree, built once; each fault then rebuilds
# only what it touches.
(cd "$ROOT" && git ls-files -z | tar --null -T - -cf -) | tar -C "$copy" -xf -
cmake -S "$copy" -B "$copy/build" -DCMAKE_BUILD_TYPE=Release -DNEWTON_TESTS=OFF \
    -DNEWTON_BENCHMARKS=OFF >"$copy/build.log" 2>&1 || { cat "$copy/build.log" >&2; exit 1; }

failed=0
for row in "${faults[@]}"; do
    read -r fault _ <<<"$row"
    desktops=${NEWTON_FAULT_DESKTOPS:-${desktops_of[$fault]}}
    [ "$only" = "  " ] || [[ "$only" == *" $fault "* ]] || continue
    patch=$ROOT/tests/faults/$fault.patch
    (cd "$copy" && git apply "$patch") ||
        { echo "FAIL: $fault no longer applies to the code: mend $patch"; failed=1; continue; }
    $BUILD_NICE cmake --build "$copy/build" --target newton-fractal -j "$(nproc)" >"$copy/build.log" 2>&1 ||
        { cat "$copy/build.log" >&2; echo "FAIL: $fault does not build"; failed=1; }
    for desktop in $desktops; do
        log=$copy/$fault-$desktop.log
        # Wine runs the copy's Windows build, taking turns with other runs for the Wine prefix.
        if [ "$desktop" = wine ]; then
            (cd "$copy" && bash scripts/windows.sh >"$copy/windows.log" 2>&1) ||
                { cat "$copy/windows.log" >&2; echo "FAIL: $fault does not build for Windows"; failed=1; }
            exec {wine}>>"$WINEPREFIX.lock"
            flock "$wine"
        fi
        if NEWTON_PROGRAM=$copy/build/newton-fractal \
            NEWTON_WINDOWS_EXE=$copy/build/windows/newton-fractal.exe "$tests" \
            --gtest_filter="*/$desktop" --gtest_fail_fast >"$log" 2>&1; then
            echo "FAIL: $fault passed the tests on $desktop"
            failed=1
        else
            # The first test that failed, and the first lines of its message.
            echo "$fault on $desktop: $(grep -m1 '^\[  FAILED  \]' "$log" | cut -c14-)"
            grep -m1 -A3 -e 'Failure$' "$log" | sed 's/^/    /'
        fi
    done
    [ -z "${wine:-}" ] || { exec {wine}>&-; wine=; }
    (cd "$copy" && git apply -R "$patch")
done
[ "$failed" -eq 0 ] || exit 1
echo "ok: each fault failed the tests on each desktop that shows it"
