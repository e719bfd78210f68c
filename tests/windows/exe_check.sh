#!/usr/bin/env bash
# Checks the Windows executable as a Windows user meets it:
#   - a GUI program (subsystem 2), so that double-clicking it opens no console window;
#   - it imports only DLLs that every Windows has, so that it runs from the zip as it is;
#   - under Wine, with its standard output redirected to a file, a failing graphics call still
#     writes its one line there and the exit status is 1.
# Usage: exe_check.sh EXE OBJDUMP
set -euo pipefail
exe=$1
objdump=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

headers=$("$objdump" -p "$exe")
grep -Eq "^Subsystem[[:space:]]+0*2[[:space:]]" <<<"$headers" ||
    fail "not a GUI program: $(grep '^Subsystem' <<<"$headers")"
echo "ok: GUI subsystem"

system_dlls=(advapi32.dll cfgmgr32.dll gdi32.dll hid.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll
             oleaut32.dll setupapi.dll shell32.dll user32.dll version.dll winmm.dll)
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z')
[ -n "$imports" ] || fail "no imports read from $exe"
for dll in $imports; do
    [[ " ${system_dlls[*]} " == *" $dll "* ]] || fail "imports $dll, which Windows does not ship"
done
echo "ok: imports only system DLLs: $(echo $imports)"

out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 WINEDEBUG=-all timeout 120 wine "$exe" >"$out" ||
    status=$?
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
[ "$(cat "$out")" = $'Error in CSDL::Init : x11 not available\r' ] ||
    fail "redirected output: $(od -c "$out" | head -n 3)"
echo "ok: the error line reaches redirected standard output, status 1"
