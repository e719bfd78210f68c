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

# fault (its patch, tests/faults/FAULT.patch)  the desktops where a user would see it.
# Where a desktop is missing, it cannot show that fault: sway asks for no repaint but after a
# change of the window's size (sway_tiled, where the tests tile the window into other sizes),
# has no pointer for the tests to move, takes no keys from the tests with Debian 12's SDL (which
# crashed on them: see sway_keys in the table of desktops), and on its 1280 x 720 output a
# resizable window is tiled at its own size; the tests give a window on bare X11 no other size.
faults=(
    "ends-by-itself           x11 wayland"
    "key-closes               x11"
    "refresh-every-second-row x11 wayland"
    "draws-on-after-close     x11 wayland"
    "other-title              x11 wayland"
    "resizable                x11 sway_default"
    "no-size-limits           sway_default"
    "one-wrong-pixel          x11 wayland"
    "bottom-up                x11 wayland"
    "status-one               x11 wayland"
    "prints-a-line            x11 wayland"
    "no-repaint               x11 sway_tiled"
    "no-repaint-on-resize     sway_tiled"
    "one-event-a-turn         x11"
    "spins-while-idle         x11 wayland"
    "one-row-taller           x11 wayland"
)

# Each desktop named above must be a row of the table of desktops: a renamed row fails here,
# not as a fault that "passed" on a desktop that no longer exists.
rows=" $(desktops names | xargs) "
for row in "${faults[@]}"; do
    for desktop in ${row#* }; do
        [[ "$rows" == *" $desktop "* ]] ||
            { echo "FAIL: faults.sh names $desktop, which the table of desktops has not" >&2; exit 1; }
    done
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
    read -r fault desktops <<<"$row"
    desktops=${NEWTON_FAULT_DESKTOPS:-$desktops}
    [ "$only" = "  " ] || [[ "$only" == *" $fault "* ]] || continue
    patch=$ROOT/tests/faults/$fault.patch
    (cd "$copy" && git apply "$patch") ||
        { echo "FAIL: $fault no longer applies to the code: mend $patch"; failed=1; continue; }
    cmake --build "$copy/build" --target newton-fractal -j "$(nproc)" >"$copy/build.log" 2>&1 ||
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
