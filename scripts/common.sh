# Helpers shared by the run and test commands. Source it; do not run it.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What the program needs to build and run.
RUN_PACKAGES=(cmake make g++ pkg-config libsdl2-dev libgtest-dev libgmock-dev
              xvfb libgl1-mesa-dri libglx-mesa0 libx11-dev libpng-dev)
# What the tests and benchmarks need on top.
TEST_PACKAGES=(clang libbenchmark-dev desktop-file-utils file dpkg-dev lintian groff-base sway grim)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the named Debian packages that are not installed yet.
need_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

# Configures and builds one preset, with warnings as errors; the build log shows only on failure.
build_preset() {
    local preset=$1
    shift
    local log="$ROOT/build/$preset.log"
    mkdir -p "$ROOT/build"
    echo "Building $preset"
    if ! (cd "$ROOT" && cmake --preset "$preset" -DNEWTON_WERROR=ON "$@" &&
        cmake --build --preset "$preset" -j "$(nproc)") >"$log" 2>&1; then
        cat "$log" >&2
        return 1
    fi
}

# Starts an Xvfb (24-bit, with GLX) on a free display and exports DISPLAY; XVFB_PID holds its pid.
start_xvfb() {
    local numbers
    numbers=$(mktemp)
    Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp -noreset +extension GLX >"$numbers" 2>/dev/null &
    XVFB_PID=$!
    local tries
    for tries in $(seq 100); do
        [ -s "$numbers" ] && break
        sleep 0.1
    done
    export DISPLAY=":$(head -n 1 "$numbers")"
    rm -f "$numbers"
    [ "$DISPLAY" != ":" ] || { echo "Xvfb did not start" >&2; return 1; }
}

stop_xvfb() {
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
}

# Runs PROGRAM in the background on $DISPLAY and drives its "Newton fractal" window with XWINDOW
# and its ACTIONS (wait, save FILE, icon SIZE FILE, close). Returns the program's exit status, or 1
# after killing it when the window did not show or an action failed.
drive_program() {
    local program=$1 xwindow=$2
    shift 2
    "$program" &
    local pid=$!
    if ! "$xwindow" "Newton fractal" 120 "$@"; then
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null || true
        return 1
    fi
    local status=0
    wait "$pid" || status=$?
    return "$status"
}
