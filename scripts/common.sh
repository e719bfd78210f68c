# Helpers shared by the run and test commands. Source it; do not run it.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ROOT

source "$ROOT/scripts/packages.sh"

# Python run by the scripts and tests writes no bytecode into the clone.
export PYTHONDONTWRITEBYTECODE=1

# Runs a command as root, through sudo when needed; sudo would drop the scripts' own settings,
# so those that are set are passed on.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
        return
    fi
    local name settings=()
    for name in NEWTON_CACHE NEWTON_REFRESH NEWTON_MEASURE NEWTON_SCOPE NEWTON_COMMIT \
        APT_LOCK_SECONDS PYTHONDONTWRITEBYTECODE; do
        [ -z "${!name:-}" ] || settings+=("$name=${!name}")
    done
    sudo env "${settings[@]}" "$@"
}

# How long an apt command waits for another apt (a boot-time upgrade, an open package manager)
# to let go of its locks before it gives up.
APT_LOCK_SECONDS=${APT_LOCK_SECONDS:-600}

# Runs COMMAND (an apt-get update command line, as_root allowed in front) again every few seconds
# while it fails only because another apt holds a lock, for up to APT_LOCK_SECONDS: apt-get
# update takes the lists' lock without waiting (installs wait by DPkg::Lock::Timeout). A
# failure ends with a line that says what failed.
apt_get() {
    local errors end status
    errors=$(mktemp)
    end=$((SECONDS + APT_LOCK_SECONDS))
    while :; do
        status=0
        # apt's messages in English, for the lock's to be recognised.
        LC_ALL=C "$@" 2>"$errors" || status=$?
        if [ "$status" -eq 0 ]; then
            cat "$errors" >&2
            rm -f "$errors"
            return 0
        fi
        grep -q "Could not get lock" "$errors" && [ "$SECONDS" -lt "$end" ] || break
        sleep 5
    done
    cat "$errors" >&2
    local why=""
    grep -q "Could not get lock" "$errors" &&
        why="; another apt held its lock for more than $APT_LOCK_SECONDS s"
    rm -f "$errors"
    echo "FAIL: $* (status $status$why)" >&2
    return 1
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
    apt_get as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        -o DPkg::Lock::Timeout="$APT_LOCK_SECONDS" --no-install-recommends "${missing[@]}" \
        >/dev/null || { echo "FAIL: apt-get install ${missing[*]}" >&2; return 1; }
    # apt marks what they pulled in as installed automatically, so that this removes it too.
    echo "Installed ${missing[*]}; to remove them and what they brought:"
    echo "  sudo apt-get remove --autoremove ${missing[*]}"
}

# What every build of the scripts runs under: a lower priority than the tests'. Exported for the
# makers of cache entries, which run in a bash of their own (cache_entry).
export BUILD_NICE="nice -n 10"

# Configures and builds one preset: build_preset PRESET [CMAKE_OPTION...] [-- TARGET...]. Warnings
# are errors where NEWTON_WERROR=ON (the test command's builds); a user's build never stops on a
# new compiler's new warning. The build log shows only on failure. Builds run niced (BUILD_NICE),
# so that real-window tests beside them, whose desktops must answer in time, come first.
build_preset() {
    local preset=$1 options=() targets=()
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        options+=("$1")
        shift
    done
    [ $# -eq 0 ] || { shift; targets=(--target "$@"); }
    local log="$ROOT/build/$preset.log"
    mkdir -p "$ROOT/build"
    echo "Building $preset"
    if ! (cd "$ROOT" && cmake --preset "$preset" -DNEWTON_WERROR="${NEWTON_WERROR:-OFF}" \
        "${options[@]}" && $BUILD_NICE cmake --build --preset "$preset" -j "$(nproc)" "${targets[@]}") \
        >"$log" 2>&1; then
        cat "$log" >&2
        return 1
    fi
}

# Runs ctest with the given arguments and fails when any test was skipped or not run, or when
# the arguments select no test at all: a test that skips where a tool is missing proves nothing,
# and nothing proven here may become optional.
run_ctest() {
    local log status=0
    log=$(mktemp)
    ctest --no-tests=error "$@" 2>&1 | tee "$log" || status=$?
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
MACHINE_CACHE=/var/cache/newton-fractal
if [ -n "${NEWTON_CACHE:-}" ]; then
    CACHE=$NEWTON_CACHE
elif [ "$(id -u)" -eq 0 ]; then
    CACHE=$MACHINE_CACHE
else
    CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/newton-fractal
fi
export CACHE

# Wine, wherever the scripts and tests run it, keeps its prefix (registry and C: drive) in the
# cache rather than in ~/.wine, adds nothing to the user's menus (no menu builder) and offers no
# Mono or Gecko, and is quiet.
export WINEPREFIX="$CACHE/wine" WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml=d"
export WINEDEBUG=-all
# Mesa's shader cache, which llvmpipe fills for every program the scripts and tests run (Wine's
# included), stays in the cache too rather than in ~/.cache/mesa_shader_cache, where the cache is
# there (Mesa would complain of a folder it cannot make): a user's own run leaves it where Mesa
# keeps it for every program.
# Mesa removes its oldest shaders beyond the size named here. Each release's Mesa has a folder
# of its own: the testbeds of releases that run at once share the cache, and one Mesa's files
# are not another's.
[ ! -d "$CACHE" ] ||
    export MESA_SHADER_CACHE_DIR="$CACHE/mesa-shaders/$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" \
        MESA_SHADER_CACHE_MAX_SIZE=256M

# The installed version of a package, once even where several architectures have it.
package_version() {
    dpkg-query -W -f='${Version}\n' "$1" | head -n 1
}

# Makes the cache entry PATH once for every run that shares the cache: under a lock on
# PATH.lock, MAKER runs with its ARGUMENTS and then a new folder beside PATH, and that folder
# becomes PATH in one rename, only when MAKER succeeded; a run that finds PATH uses it as it is.
# CACHE_ANEW=1 makes it again. Each use stamps PATH.lock (remove_unused_entries goes by it).
# MAKER runs in a bash of its own with this script's functions and the exported variables, under
# set -e: its first failing step ends it, also where the caller runs with set -e suspended (after
# || or in an if). The making runs in the background and is waited for, so that a signal's trap
# in the caller runs at once rather than after the maker (see releases.sh).
cache_entry() {
    local path=$1
    shift
    if [ -e "$path" ] && [ -z "${CACHE_ANEW:-}" ]; then
        touch "$path.lock"
        return 0
    fi
    mkdir -p "$(dirname "$path")"
    (
        flock -n 9 || {
            echo "Waiting for another run to make ${path##*/}"
            flock 9
        }
        [ -z "${CACHE_ANEW:-}" ] || rm -rf --one-file-system "$path"
        [ -e "$path" ] && exit 0
        # Half-made entries of runs that died: only the lock's holder makes one.
        remove_half_made "$path"
        work=$(mktemp -d "$path.making.XXXXXX")
        trap 'rm -rf --one-file-system "$work"' EXIT
        bash -c "$(declare -f)"'
            set -euo pipefail
            "$@"' maker "$@" "$work" || exit 1
        mv -T "$work" "$path"
    ) 9>"$path.lock" &
    wait $!
}

# Removes the half-made folders of the entry PATH (PATH.making.*) that a run left when it was
# killed. Call it holding PATH.lock; never deletes through a mount that is still there.
remove_half_made() {
    local work
    for work in "$1".making.*; do
        [ -e "$work" ] || continue
        if grep -q " $work[/ ]" /proc/mounts; then
            echo "still mounted in $work; left in place" >&2
            continue
        fi
        rm -rf --one-file-system "$work"
    done
}

# The half-made entries in the folder DIR whose maker is gone (nobody holds their lock), removed.
remove_orphans() {
    local work path
    for work in "$1"/*.making.*; do
        [ -e "$work" ] || continue
        path=${work%.making.*}
        flock -n -x "$path.lock" bash -c "$(declare -f remove_half_made); remove_half_made '$path'" ||
            true
    done
}

# Removes the entries in the folder DIR that no run has used for more than DAYS days (their lock's
# stamp), unless a run holds their lock now.
remove_unused_entries() {
    local dir=$1 days=$2 stamp path
    while read -r stamp; do
        path=${stamp%.lock}
        if flock -n -x "$stamp" rm -rf --one-file-system "$path"; then
            rm -f "$stamp"
            echo "Removed ${path##*/}: unused for more than $days days"
        fi
    done < <(find "$dir" -maxdepth 1 -name '*.lock' -mtime "+$((days - 1))")
}

# Debian's multiarch triplet of the architecture ARCH that scripts/cross.sh builds for.
cross_triplet() {
    case "$1" in
    s390x) echo s390x-linux-gnu ;;
    arm64) echo aarch64-linux-gnu ;;
    *) echo "no cross-build for $1" >&2; return 1 ;;
    esac
}

# The packages that a cross-build for ARCH needs: the machine's cross-compiler and qemu-user,
# and the target's own packages for ARCH (dpkg's multiarch), Mesa's among them for arm64.
cross_packages() {
    local arch=$1 triplet package
    triplet=$(cross_triplet "$arch") || return 1
    local target=("${TARGET_PACKAGES[@]}")
    [ "$arch" != arm64 ] || target+=("${TARGET_WINDOW_PACKAGES[@]}")
    echo "${CROSS_PACKAGES[@]}" "g++-$triplet" $(for package in "${target[@]}"; do echo "$package:$arch"; done)
}

# Configures, builds and installs a CMake project with TOOLCHAIN from SOURCE into PREFIX, the
# last argument; the arguments between are CMake options.
cross_install() {
    local toolchain=$1 source=$2 prefix=${*: -1}
    local options=("${@:3:$#-3}") build
    build=$(mktemp -d)
    cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >"$build.log" 2>&1 &&
        $BUILD_NICE cmake --build "$build" -j "$(nproc)" >>"$build.log" 2>&1 &&
        cmake --install "$build" >>"$build.log" 2>&1 || {
        cat "$build.log" >&2
        rm -rf "$build" "$build.log"
        return 1
    }
    rm -rf "$build" "$build.log"
}

# The version of Debian's classic SDL2 source to build: the machine's libsdl2-dev where it comes
# from that source, else (SDL2 over SDL3, from sdl2-compat) the newest libsdl2 source there is.
sdl_source_version() {
    if [ "$(dpkg-query -W -f='${source:Package}\n' libsdl2-dev | head -n 1)" = libsdl2 ]; then
        package_version libsdl2-dev
    else
        apt-cache showsrc libsdl2 | sed -n 's/^Version: //p' | sort -V | tail -n 1
    fi
}

# Builds SDL2 VERSION, static, with TOOLCHAIN from Debian's libsdl2 source into PREFIX.
sdl_build() {
    local toolchain=$1 version=$2 prefix=$3 work
    echo "Building SDL2 $version with $(basename "$toolchain") (several minutes, once)"
    work=$(mktemp -d)
    (cd "$work" && apt-get source -qq "libsdl2=$version" >"$work.log" 2>&1) || {
        cat "$work.log" >&2
        echo "FAIL: apt-get source libsdl2=$version; it needs the archive's source packages in" \
            "apt's sources (Types: deb deb-src), then apt-get update" >&2
        rm -rf "$work" "$work.log"
        return 1
    }
    rm -f "$work.log"
    cross_install "$toolchain" "$(ls -d "$work"/libsdl2-*/)" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
        -DSDL_TEST=OFF "$prefix" || { rm -rf "$work"; return 1; }
    rm -rf "$work"
}

# A short key of what a cross build is made with: the TOOLCHAIN file and the version of the
# COMPILER package.
toolchain_key() {
    (cat "$1"; package_version "$2") | sha256sum | cut -c1-8
}

# SDL2, static, built with TOOLCHAIN and the COMPILER package from Debian's libsdl2 source, and
# cached under its version and their key as $CACHE/sdl2-NAME-VERSION-KEY. Sets SDL_PREFIX.
sdl_from_source() {
    local toolchain=$1 name=$2 compiler=$3 version
    version=$(sdl_source_version)
    SDL_PREFIX="$CACHE/sdl2-$name-$version-$(toolchain_key "$toolchain" "$compiler")"
    cache_entry "$SDL_PREFIX" sdl_build "$toolchain" "$version"
}

# Copies the clone's source as git sees it (the files it tracks or would add, as they are now)
# into the folder DEST, for Debian's tools to build the package from.
copy_source() {
    local dest=$1
    mkdir -p "$dest"
    git -C "$ROOT" ls-files -z --cached --others --exclude-standard |
        tar -C "$ROOT" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$dest" -xf -
}

# The Debian packages of this source as Debian's tools build them, from the files that git tracks
# or would add, in FOLDER: the source package and the binary ones, with the build's log in
# FOLDER/build.log. The build runs the fast suite; one that ran no test fails. The log starts
# with the build's options, as sbuild's logs do: blhc reads the number of parallel jobs there, to
# find the compiler line of each object among the lines of the other jobs.
build_package() {
    local folder=$1
    copy_source "$folder/source"
    (cd "$folder/source" && echo "DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-}" &&
        dpkg-buildpackage -us -uc) >"$folder/build.log" 2>&1 ||
        { cat "$folder/build.log"; echo "FAIL: dpkg-buildpackage" >&2; return 1; }
    grep -q "^100% tests passed" "$folder/build.log" ||
        { cat "$folder/build.log"; echo "FAIL: the package's build ran no tests" >&2; return 1; }
    rm -rf "$folder/source"
}

# Lintian on the Debian packages (.dsc, .deb) named: its notes are printed, and any error or
# warning fails, but AppStream 1.0's about the missing homepage (the metainfo's own check).
lintian_clean() {
    local report
    report=$(lintian --display-info --pedantic "$@" 2>&1 | grep -v "running with root privileges" || true)
    [ -z "$report" ] || echo "lintian: $report"
    ! grep -E '^[EW]: ' <<<"$report" |
        grep -v -E '^[EW]: newton-fractal: appstream-metadata-validation-failed' ||
        { echo "FAIL: lintian reported an error or a warning" >&2; return 1; }
    echo "ok: lintian"
}

# Whether this release's archive has the package.
archive_has() {
    case "$(apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p')" in
        "" | "(none)") return 1 ;;
    esac
}

# Installs those of the packages that this release's archive has.
need_known_packages() {
    local package known=()
    for package in "$@"; do
        if archive_has "$package"; then
            known+=("$package")
        else
            echo "This release has no $package"
        fi
    done
    [ ${#known[@]} -eq 0 ] || need_packages "${known[@]}"
}

# The table of desktops that the tests, the benchmarks and these scripts share, and its one
# reader, which they all ask (tests/window/desktops.sh says how).
DESKTOP_TABLE="$ROOT/tests/window/desktops.txt"
desktops() {
    DESKTOP_TABLE=$DESKTOP_TABLE bash "$ROOT/tests/window/desktops.sh" "$@"
}

# The stages that prove something once, in their order: the tests of tests/releases/control (of
# the clone CLONE, this one by default) that run `in-testbed.sh once STAGE`.
once_stages() {
    sed -n 's|^Test-Command: bash tests/releases/in-testbed.sh once ||p' \
        "${1:-$ROOT}/tests/releases/control"
}

# How many release runs scripts/releases.sh runs at once: one for every three of the machine's
# cores, at least one.
releases_at_once() {
    local slots=$(($(nproc) / 3))
    echo $((slots > 1 ? slots : 1))
}

# The processes below PID, its children's children included, one a line.
descendants() {
    local pid
    for pid in $(pgrep -P "$1"); do
        echo "$pid"
        descendants "$pid"
    done
}

# This machine's Debian release, by codename (forky is testing).
release_codename() {
    (. /etc/os-release && echo "${VERSION_CODENAME:-}")
}

# The names of the desktops of the table with ctest label LABEL that this release (or RELEASE)
# runs; fails, with a line that says so, on a release that the table does not know.
release_desktops() {
    local label=$1 release=${2:-}
    [ -n "$release" ] || release=$(release_codename)
    desktops names label="$label" runs="$release"
}

# The names of the desktops of the table that the class KIND runs.
desktops_of_kind() {
    desktops names kind="$1"
}

# The names of the desktops of the table with ctest label LABEL that this release lacks.
release_lacks() {
    desktops names label="$1" lacks="$(release_codename)"
}

# The names of the desktops of the table with ctest label LABEL that this release has but where
# they are not proven yet (the release marked with a "?").
release_unproven() {
    desktops names label="$1" unproven="$(release_codename)"
}
