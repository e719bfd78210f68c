# Helpers shared by the run and test commands. Source it; do not run it.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What the program needs to build and run.
RUN_PACKAGES=(cmake make g++ pkg-config libsdl2-dev libgtest-dev libgmock-dev
              xvfb libgl1-mesa-dri libglx-mesa0 libx11-dev libpng-dev)
# What the tests and benchmarks need on top.
TEST_PACKAGES=(clang libbenchmark-dev desktop-file-utils file)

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

# Configures and builds one preset, with warnings as errors.
build_preset() {
    local preset=$1
    shift
    cmake --preset "$preset" -S "$ROOT" -DNEWTON_WERROR=ON "$@" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)"
}
