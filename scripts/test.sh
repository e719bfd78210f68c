#!/usr/bin/env bash
# Builds and runs every test, in a testbed of each Debian release that it makes for them (see
# scripts/releases.sh): on the machine it installs only mmdebstrap, which makes the testbeds,
# autopkgtest, which runs the tests in them, uidmap and slirp4netns; no test may be skipped.
#   bash scripts/test.sh           everything: for each release (Debian 12, 13 and testing) its
#                                  package, built once (its build runs the fast suite), and its
#                                  own tests (debian/tests: the real window and the desktops of
#                                  the table of desktops that the release has, with the installed
#                                  program),
#                                  and in its testbed the README's run command, the install and
#                                  scripts' tests and the arm64 program under qemu-user on the
#                                  desktops that run it; in
#                                  Debian 12's testbed also faults put into copies of the program,
#                                  which must fail the X11 and Wayland tests, the sanitizer and
#                                  Clang builds on the unit and SDL-layer tests and one
#                                  real-window picture, Clang with -ffast-math, GCC and Clang
#                                  with -Ofast on the unit tests, the project taken in by another
#                                  one, arm64's package, the Windows build under Wine, the page
#                                  in Chromium, Firefox and WebKit, and the benchmarks once, and
#                                  in a cross testbed of its own big-endian s390x under
#                                  qemu-user; then, beside them where the releases run at
#                                  once, the testbeds' network must be their own, and a release
#                                  run that fails or is interrupted must leave nothing behind
#   bash scripts/test.sh desktops  for each release, what everything runs for each release only
#   bash scripts/test.sh release   the same without the desktops: of the package's own tests,
#                                  the real window only (X11, Wayland, none)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

scope=${1:-all}
case "$scope" in
all | desktops | release) ;;
# In Debian 12's testbed, the stages of all after the desktops (test.sh once [STAGE...], all of
# them by default), while its desktops run in another testbed beside it (scripts/releases.sh).
once) [ -n "${NEWTON_IN_ROOT:-}" ] || { echo "test.sh once runs in a testbed only" >&2; exit 2; } ;;
*)
    echo "usage: bash scripts/test.sh [all|desktops|release]" >&2
    exit 2
    ;;
esac

# On the machine: the same command in each release's testbed, then the tests of the runs
# themselves (the testbeds' network; with all, a run that fails or is interrupted). Where the
# releases run at once, those go on beside them once the testbeds that they use are made, their
# output kept until they end so that the lines do not mix.
if [ -z "${NEWTON_IN_ROOT:-}" ]; then
    export NEWTON_SCOPE=$scope
    run_checks() {
        as_root bash "$ROOT/tests/releases/network_test.sh"
        [ "$scope" != all ] || as_root bash "$ROOT/tests/releases/failing_run_test.sh"
    }
    if [ "$scope" != all ] || [ "$(releases_at_once)" -eq 1 ]; then
        as_root bash "$ROOT/scripts/releases.sh"
        run_checks
        exit 0
    fi
    NEWTON_SCOPE=testbeds as_root bash "$ROOT/scripts/releases.sh"
    checks_log=$(mktemp)
    checks='' releases=''
    # Ctrl-C or SIGTERM ends both, each with its own cleanup: each runs in a process group of its
    # own (a background job would ignore Ctrl-C), which gets SIGTERM.
    end_both() {
        local group
        for group in $checks $releases; do
            kill -TERM -- "-$group" 2>/dev/null || true
        done
        wait
        rm -f "$checks_log"
    }
    trap end_both EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    set -m
    run_checks >"$checks_log" 2>&1 &
    checks=$!
    NEWTON_REFRESH='' as_root bash "$ROOT/scripts/releases.sh" &
    releases=$!
    set +m
    status=0
    wait "$releases" || status=1
    releases=''
    echo "== The testbeds' network, and runs that fail or are interrupted:"
    wait "$checks" || status=1
    checks=''
    cat "$checks_log"
    exit "$status"
fi

# In a testbed, which releases.sh has provisioned with what the tests need. Every build here, the
# Windows, web and cross ones included, treats a warning as an error.
export NEWTON_WERROR=ON
need_packages "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cd "$ROOT"

# The tests leave the clone as they found it: whatever they write goes to build/ or the cache,
# and the README's run command saves its picture. Ignored files count too (bytecode, a stray
# build folder). What was there before them stays out of it.
clone_state() { git -C "$ROOT" status --porcelain --ignored | sort; }
clone_found=$(clone_state)
clone_as_found() {
    local changed
    changed=$(comm -13 <(echo "$clone_found") <(clone_state) |
        grep -v -x -e '!! build/' -e '!! newton-fractal.png' || true)
    [ -z "$changed" ] || { echo "FAIL: the tests changed the clone:" >&2; echo "$changed" >&2; exit 1; }
    echo "The clone is as it was"
}

# The menu entry: not even a hint from the validator.
hints=$(desktop-file-validate packaging/newton-fractal.desktop 2>&1)
[ -z "$hints" ] || { echo "desktop-file-validate: $hints" >&2; exit 1; }

rm -f build/release/*-seen-*.txt
build_preset release
# Where the testbed has the package built from this clone (scripts/releases.sh), the real-window
# tests run the program as it installs it, as users get it, and the install test checks that
# package; this build's otherwise.
if [ "$(dpkg-query -W -f='${Status}' newton-fractal 2>/dev/null)" = "install ok installed" ]; then
    export NEWTON_PROGRAM=/usr/bin/newton-fractal
    echo "The real-window tests run the installed $NEWTON_PROGRAM ($(package_version newton-fractal))"
fi
# Which SDL, video driver and renderer the real-window tests ran on, and the idle program's
# processor time there; in a testbed, kept in its artifacts for the run's summary.
show_seen() {
    cat build/release/*-seen-*.txt
    [ -z "${AUTOPKGTEST_ARTIFACTS:-}" ] || cp build/release/*-seen-*.txt "$AUTOPKGTEST_ARTIFACTS/"
}

# The test command's own tests of the release build: the install test (of the release's package
# and of cmake --install) and the scripts' tests. The package's build ran the fast suite, and
# the package's own tests (debian/tests) run the real-window tests of the installed program
# beside them.
release_tests() {
    run_ctest --preset release -L 'install|scripts'
}

# The arm64 program on the desktops that run it on this release, under qemu-user (its unit and
# SDL-layer tests run once, with the stages that prove something once). The desktops of the
# table of desktops that the release has are the package's own tests too.
desktop_tests() {
    if [ -z "$(release_desktops foreign)" ]; then
        echo "No desktop runs the arm64 program on Debian $(release_codename)"
        return 0
    fi
    rm -f build/release/*-seen-*.txt
    bash scripts/cross.sh --untested arm64 window
    show_seen
}

# The stages that prove something once, in Debian 12's testbed: once_STAGE for each of
# once_stages, which autopkgtest runs as tests of their own (tests/releases/control).

# Faults a user would see, put into copies of the program one at a time: each must fail the
# real-window tests of bare X11 and sway.
once_faults() {
    bash tests/faults/faults.sh build/release
}

once_sanitizers() {
    build_preset asan
    run_ctest --preset asan -L 'unit|sdl|picture'
}

once_clang() {
    build_preset clang
    run_ctest --preset clang -L 'unit|sdl|picture'
}

# A packager's -ffast-math, or build type None with -Ofast, must not change a pixel.
once_fast_math() {
    local preset
    for preset in clang-fast-math gcc-ofast clang-ofast; do
        build_preset "$preset"
        run_ctest --preset "$preset"
    done
}

# Another project that takes this one in with add_subdirectory keeps its own build type,
# package and tests (its CMakeLists.txt checks them) and links the complex type.
once_subproject() {
    echo "Building tests/subproject"
    local subproject=build/subproject
    cmake -S tests/subproject -B "$subproject" -DNEWTON_WERROR=ON >"$subproject.log" 2>&1 &&
        $BUILD_NICE cmake --build "$subproject" -j "$(nproc)" >>"$subproject.log" 2>&1 ||
        { cat "$subproject.log" >&2; return 1; }
    run_ctest --test-dir "$subproject"
}

# The hosted CI's workflow, which runs nowhere here: checked offline against its schema.
once_workflow() {
    bash tests/workflow/check.sh
}

# arm64's unit and SDL-layer tests under qemu-user, here only (the desktops that run its program
# run them on no release), and its Debian package, cross-built. Big-endian s390x has a testbed of
# its own (scripts/releases.sh).
once_cross() {
    bash scripts/cross.sh arm64 package
}

# The Windows build: cross-built, packed, and tested under Wine, where the table of desktops says
# that the release has Wine.
once_windows() {
    if [ -n "$(release_desktops wine)" ]; then
        bash scripts/windows.sh test
    else
        echo "No Windows build: Debian $(release_codename) has no Wine to test it with"
    fi
}

# The page for the browser, built with Emscripten and tested in Chromium, Firefox and WebKit.
once_web() {
    bash scripts/web.sh test
}

# Benchmarks: once each with a minimal time so that they cannot rot, measure.sh on one desktop of
# each kind (the figures of every desktop are its own runs, bench/README.md); of speed, only the
# drawing's pace against its floor program's on the same desktop is asserted.
once_benchmarks() {
    # Google Benchmark 1.8 and later want a unit on the time, which 1.7 refuses.
    local min_time=0.01
    dpkg --compare-versions "$(package_version libbenchmark-dev)" ge 1.8 && min_time=0.01s
    build/release/bench/newton_bench --benchmark_min_time=$min_time
    (
        trap stop_xvfb EXIT
        start_xvfb
        build/release/bench/newton_window_bench --benchmark_min_time=$min_time
    )
    RUNS=1 IDLE_SECONDS=1 EACH_KIND=1 bash bench/measure.sh
}

# The program of a user's own build with only cmake g++ libsdl2-dev, which scripts/releases.sh
# makes on a bare base system and copies in: it must draw the picture and close as the product
# does, on X11.
once_user_program() {
    local program=/root/user-build/newton-fractal x11
    [ -x "$program" ] || { echo "FAIL: no program of a user's own build at $program" >&2; return 1; }
    echo 'The program built with only cmake g++ libsdl2-dev, on X11'
    x11=$(desktops names label=window can=x11 | head -n 1)
    NEWTON_PROGRAM=$program build/release/tests/window_tests \
        --gtest_filter="On/Picture.*/$x11:On/Close.*/$x11" | tee build/user-build.log
    grep -q '^\[  PASSED  \] [1-9]' build/user-build.log
}

if [ "$scope" != once ]; then
    release_tests
    [ "$scope" != release ] || { clone_as_found; exit 0; }
    desktop_tests
    [ "$scope" != desktops ] || { clone_as_found; exit 0; }
fi
stages=("${@:2}")
[ ${#stages[@]} -gt 0 ] || mapfile -t stages < <(once_stages)
for stage in "${stages[@]}"; do
    once_stages | grep -qx "$stage" || { echo "no stage $stage in: $(echo $(once_stages))" >&2; exit 2; }
    echo "== $stage"
    start=$SECONDS
    "once_${stage//-/_}"
    echo "== $stage took $((SECONDS - start)) s"
done
clone_as_found
