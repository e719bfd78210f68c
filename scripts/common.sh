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

# Runs ctest with the given arguments and fails when any test was skipped or not run: a test
# that skips where a tool is missing proves nothing, and nothing proven here may become optional.
run_ctest() {
    local log status=0
    log=$(mktemp)
    ctest "$@" 2>&1 | tee "$log" || status=$?
    if grep -q -e '\*\*\*Skipped' -e '\*\*\*Not Run' "$log"; then
        echo "FAIL: tests were skipped or not run (see above)" >&2
        status=1
    fi
    rm -f "$log"
    return "$status"
}

# Starts an Xvfb (24-bit, with GLX) on a free display and exports DISPLAY, with SDL's X11 driver
# named (SDL3 would probe for Wayland first, and complain where there is no session); XVFB_PID
# holds its pid.
start_xvfb() {
    local numbers
    numbers=$(mktemp)
    local args
    read -ra args <"$ROOT/tests/window/xvfb.args"
    Xvfb "${args[@]}" >"$numbers" 2>/dev/null &
    XVFB_PID=$!
    local tries
    for tries in $(seq 100); do
        [ -s "$numbers" ] && break
        sleep 0.1
    done
    export DISPLAY=":$(head -n 1 "$numbers")" SDL_VIDEODRIVER=x11
    unset WAYLAND_DISPLAY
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

# Where the scripts keep what they build or fetch outside the clone: NEWTON_CACHE if set, else
# /var/cache/newton-fractal for root and the XDG cache folder for anyone else.
if [ -n "${NEWTON_CACHE:-}" ]; then
    CACHE=$NEWTON_CACHE
elif [ "$(id -u)" -eq 0 ]; then
    CACHE=/var/cache/newton-fractal
else
    CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/newton-fractal
fi

# The installed version of a package, once even where several architectures have it.
package_version() {
    dpkg-query -W -f='${Version}\n' "$1" | head -n 1
}

# apt's options for sources, lists and downloads of the scripts' own under $CACHE/apt: the
# suites the machine installs from, as binary and source entries, for the architecture APT_ARCH
# (the machine's own by default), and no installed packages. The machine's apt configuration and
# lists are left as they are.
private_apt_options() {
    local dir="$CACHE/apt/${APT_ARCH:-native}"
    PRIVATE_APT_DIR=$dir
    PRIVATE_APT=(-o "Dir::Etc::SourceList=$dir/sources.list"
                 -o "Dir::Etc::SourceParts=$dir/sources.list.d"
                 -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache"
                 -o "Dir::State::status=$dir/status" -o "APT::Sandbox::User=$(id -un)")
    [ -z "${APT_ARCH:-}" ] || PRIVATE_APT+=(-o "APT::Architecture=$APT_ARCH"
                                            -o "APT::Architectures::=$APT_ARCH")
}

# Writes those sources and fetches their lists; call it once before private_apt.
private_apt_update() {
    private_apt_options
    local dir=$PRIVATE_APT_DIR file
    mkdir -p "$dir/sources.list.d" "$dir/lists/partial" "$dir/cache/archives/partial"
    : >"$dir/status"
    rm -f "$dir/sources.list.d/"*
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        sed -e 's/^Types:.*/Types: deb deb-src/' "$file" >"$dir/sources.list.d/${file##*/}"
    done
    : >"$dir/sources.list"
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*\)/deb \1\ndeb-src \1/p' /etc/apt/sources.list >"$dir/sources.list"
    fi
    apt-get "${PRIVATE_APT[@]}" update -qq >/dev/null
}

# Runs TOOL (apt-get or apt-cache) with the private sources.
private_apt() {
    local tool=$1
    shift
    private_apt_options
    "$tool" "${PRIVATE_APT[@]}" "$@"
}

# Configures, builds and installs a CMake project with TOOLCHAIN into PREFIX, which appears only
# once the install is complete.
cross_install() {
    local toolchain=$1 source=$2 prefix=$3
    shift 3
    local build
    build=$(mktemp -d)
    mkdir -p "$(dirname "$prefix")"
    rm -rf "$prefix.partial"
    cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix.partial" "$@" >"$build.log" 2>&1 &&
        cmake --build "$build" -j "$(nproc)" >>"$build.log" 2>&1 &&
        cmake --install "$build" >>"$build.log" 2>&1 || {
        cat "$build.log" >&2
        return 1
    }
    rm -rf "$build" "$build.log"
    rm -rf "$prefix"
    mv "$prefix.partial" "$prefix"
}

# The version of Debian's classic SDL2 source to build: the machine's libsdl2-dev where it comes
# from that source, else (SDL2 over SDL3, from sdl2-compat) the newest libsdl2 source there is.
sdl_source_version() {
    if [ "$(dpkg-query -W -f='${source:Package}\n' libsdl2-dev | head -n 1)" = libsdl2 ]; then
        package_version libsdl2-dev
    else
        private_apt apt-cache showsrc libsdl2 | sed -n 's/^Version: //p' | sort -V | tail -n 1
    fi
}

# SDL2, static, built with TOOLCHAIN from Debian's libsdl2 source and cached under its version
# as $CACHE/sdl2-NAME-VERSION. Sets SDL_PREFIX.
sdl_from_source() {
    local toolchain=$1 name=$2 version
    private_apt_update
    version=$(sdl_source_version)
    SDL_PREFIX="$CACHE/sdl2-$name-$version"
    [ -f "$SDL_PREFIX/lib/cmake/SDL2/SDL2Config.cmake" ] && return 0
    echo "Building SDL2 $version for $name (several minutes, once)"
    local work
    work=$(mktemp -d)
    (cd "$work" && private_apt apt-get source -qq "libsdl2=$version" >/dev/null 2>&1) || {
        echo "apt-get source libsdl2=$version failed" >&2
        return 1
    }
    cross_install "$toolchain" "$(ls -d "$work"/libsdl2-*/)" "$SDL_PREFIX" -DSDL_SHARED=OFF \
        -DSDL_STATIC=ON -DSDL_TEST=OFF
    rm -rf "$work"
}
