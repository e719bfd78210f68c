#!/usr/bin/env bash
# Installs the program as a user would, into a temporary root, and checks what lands there and
# that the installed binary starts and draws its complete picture under Xvfb:
#   1. cmake --install into a prefix;
#   2. the Debian source package (debian/) built by dpkg-buildpackage from the source as git
#      sees it, which runs the fast suite (or that build of the test command's, where
#      NEWTON_PACKAGES names its folder); the binary package unpacked with dpkg -x, its
#      computed dependencies, and Debian's own checker, lintian, which must report no error or
#      warning on either package; the hardening of its binary and of its build's log;
#   3. the software centres' catalogue composed from the unpacked package, which must list the
#      program with its icon.
# Usage: install_test.sh BUILD_DIR XWINDOW
set -euo pipefail
build=$1
xwindow=$2
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"

# Without Debian's packaging tools there is nothing to check: skipped (77), with the reason.
for tool in dpkg-buildpackage dh dpkg-deb lintian hardening-check blhc desktop-file-validate groff \
    file appstreamcli git; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

tmp=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The files of an installed tree under PREFIX, and a run of its binary.
check_tree() {
    local prefix=$1
    local desktop="$prefix/share/applications/newton-fractal.desktop"
    local doc="$prefix/share/doc/newton-fractal"
    # The manual page as installed, or as the package compressed it.
    local man
    man=$(ls "$prefix"/share/man/man1/newton-fractal.1* 2>/dev/null | head -n 1)
    [ -x "$prefix/bin/newton-fractal" ] || fail "no executable $prefix/bin/newton-fractal"
    [ -f "$desktop" ] || fail "no desktop entry $desktop"
    [ -z "$(desktop-file-validate "$desktop" 2>&1)" ] || fail "desktop-file-validate: $desktop"
    grep -qx "Name=Newton fractal" "$desktop" || fail "desktop entry has another name"
    grep -qx "Exec=newton-fractal" "$desktop" || fail "desktop entry runs something else"
    local size
    for size in 48 64 128 256; do
        file "$prefix/share/icons/hicolor/${size}x$size/apps/newton-fractal.png" |
            grep -q "PNG image data, $size x $size" || fail "no $size x $size PNG icon"
    done
    [ -f "$man" ] || fail "no manual page $man"
    local warnings
    warnings=$(zcat -f "$man" | groff -ww -man -Tutf8 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "manual page warnings: $warnings"
    # The whole page first: grep -q would stop reading early, and under pipefail groff's SIGPIPE
    # would then read as an empty page.
    local page
    page=$(zcat -f "$man" | groff -man -Tascii -P-cbou 2>/dev/null)
    grep -q "^EXIT STATUS" <<<"$page" || fail "manual page is empty"
    grep -q "^License: Expat" "$doc/copyright" || fail "no machine-readable copyright"
    cmp -s <(zcat -f "$doc"/CHANGELOG.md*) "$ROOT/CHANGELOG.md" || fail "no CHANGELOG.md in $doc"
    check_metainfo "$prefix/share/metainfo/$APPSTREAM_ID.metainfo.xml"

    drive_program "$prefix/bin/newton-fractal" "$xwindow" wait close >/dev/null ||
        fail "installed binary did not draw its picture and end with status 0"
    echo "ok: $prefix"
}

APPSTREAM_ID=org.example.newton_fractal

# The validator's complaints about the metainfo FILE, one a line: none but that the project has
# no homepage, which AppStream 1.0 warns of (0.16 does not).
metainfo_complaints() {
    appstreamcli validate --no-net --no-color "$1" 2>&1 | grep -E '^[EW]:' |
        grep -v -E '^W: [^ ]+ url-homepage-missing' || true
}

# The AppStream metainfo FILE: valid, launching the installed menu entry, and with the newest
# release of CHANGELOG.md as its newest release.
check_metainfo() {
    local file=$1 complaints
    [ -f "$file" ] || fail "no AppStream metainfo $file"
    complaints=$(metainfo_complaints "$file")
    [ -z "$complaints" ] || fail "appstreamcli validate: $complaints"
    grep -q '<launchable type="desktop-id">newton-fractal.desktop</launchable>' "$file" ||
        fail "the metainfo launches no newton-fractal.desktop"
    local released listed
    released=$(sed -n -E 's/^## ([0-9.]+) \(([0-9-]+)\)$/\1 \2/p' "$ROOT/CHANGELOG.md" | head -n 1)
    listed=$(sed -n -E 's/.*<release version="([^"]+)" date="([^"]+)".*/\1 \2/p' "$file" | head -n 1)
    [ -n "$released" ] && [ "$listed" = "$released" ] ||
        fail "the metainfo's newest release is \"$listed\", CHANGELOG.md's \"$released\""
}

# The catalogue that a distribution composes from the unpacked package at ROOT: it lists the
# program with a cached 64 x 64 icon (PNG, or JPEG XL where the composer writes those).
check_catalogue() {
    local root=$1 catalogue=$tmp/catalogue
    appstreamcli compose --no-color --origin=newton-fractal --result-root="$catalogue" \
        "$root" >"$tmp/compose.log" 2>&1 || { cat "$tmp/compose.log"; fail "appstreamcli compose"; }
    local xml
    xml=$(zcat "$catalogue"/usr/share/swcatalog/xml/newton-fractal.xml.gz 2>/dev/null) ||
        { cat "$tmp/compose.log"; fail "no catalogue composed"; }
    grep -q "<id>$APPSTREAM_ID</id>" <<<"$xml" || fail "the catalogue does not list $APPSTREAM_ID"
    grep -q '<icon type="cached" width="64" height="64">' <<<"$xml" ||
        fail "the catalogue lists no 64 x 64 icon"
    ls "$catalogue"/usr/share/swcatalog/icons/newton-fractal/64x64/$APPSTREAM_ID.* >/dev/null 2>&1 ||
        fail "the catalogue has no 64 x 64 icon file"
    echo "ok: the software centres' catalogue lists $APPSTREAM_ID with its icon"
}

start_xvfb

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
check_tree "$tmp/prefix"

# The package as Debian's tools build it: the test command's build of this source for the
# release, in NEWTON_PACKAGES, or one built here.
packages=${NEWTON_PACKAGES:-}
if [ -z "$packages" ]; then
    packages=$tmp/packages
    build_package "$packages" || exit 1
fi
version=$(dpkg-parsechangelog -l "$ROOT/debian/changelog" -S Version)
dsc=$packages/newton-fractal_$version.dsc
deb=$packages/newton-fractal_${version}_$(dpkg --print-architecture).deb
[ -f "$dsc" ] && [ -f "$deb" ] || fail "no $dsc and $deb in $packages: $(ls "$packages")"
echo "Checking $deb"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libsdl2-2.0-0 libc6 libstdc++6 libgl1-mesa-dri; do
    [[ "$depends" == *"$needed"* ]] || fail "package does not depend on $needed: $depends"
done
# Lintian on the source and the binary package: no error or warning.
lintian_clean "$dsc" "$deb" || exit 1
dpkg -x "$deb" "$tmp/root"
# The hardening that debian/rules asks for (hardening=+all): the binary is a PIE with stack
# protector, fortified functions, read-only relocations and immediate binding, and no compiler or
# linker line of the build's log lacks a hardening flag for this architecture, immediate binding
# included (blhc leaves PIE to the compiler's default where it has one). Only these five of
# hardening-check's checks are read: it found control-flow protection in no release's binary
# (Debian 12's dpkg does not ask for it), and checks branch protection from Debian 13 on.
report=$(hardening-check "$tmp/root/usr/bin/newton-fractal" 2>&1 || true)
for protection in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
    "Read-only relocations" "Immediate binding"; do
    grep -q "^ $protection: yes" <<<"$report" ||
        { echo "$report"; fail "hardening-check: the package's binary lacks \"$protection\""; }
done
[ -f "$packages/build.log" ] || fail "no log of the package's build in $packages"
blhc --bindnow --arch="$(dpkg --print-architecture)" "$packages/build.log" ||
    fail "blhc found a build line without its hardening flags in $packages/build.log"
echo "ok: the package's binary and its build's log have every hardening flag"
check_tree "$tmp/root/usr"
[[ "$(zcat "$tmp/root/usr/share/doc/newton-fractal/changelog.gz")" == "newton-fractal ("* ]] ||
    fail "the package has no Debian changelog"
check_catalogue "$tmp/root"
