# Every Debian package that the scripts install, by what needs it. Sourced by common.sh. The
# testbeds that the test command runs in are keyed by these lists: a change to one makes new ones.

# What the program needs to build and run.
RUN_PACKAGES=(cmake make g++ pkg-config libsdl2-dev libgtest-dev libgmock-dev
              xvfb libgl1-mesa-dri libglx-mesa0 libx11-dev libpng-dev)
# On a Wayland session SDL draws the window's title bar through libdecor, which shows none
# without a plugin and only recommends one; installed where the release has it.
TITLE_BAR_PACKAGES=(libdecor-0-plugin-1-cairo)
# What the tests and benchmarks need on top; AppStream's validator and composer check what
# software centres read of the package, hardening-check (devscripts) and blhc its hardening, and
# dpkg-buildpackage wants build-essential as well as the source package's own build dependencies.
TEST_PACKAGES=(clang libbenchmark-dev desktop-file-utils file build-essential dpkg-dev debhelper
               lintian devscripts blhc groff-base sway grim appstream appstream-compose)
# GNOME's, KDE Plasma's, Cinnamon's and Xfce's window managers and compositors, i3 with the status
# bar that its configuration starts, Weston, and what drives them: xdotool for X11 input,
# Python's D-Bus (and GdkPixbuf, for GNOME's PNG shots) for their screenshot and shortcut
# services. KWin's plugins, its window search among them, come with kwin-common, which Plasma's
# session has and Debian 13's kwin-wayland alone does not pull in.
DESKTOP_PACKAGES=(mutter gnome-shell kwin-x11 kwin-wayland kwin-common kwin-style-breeze muffin
                  cinnamon-settings-daemon xfwm4 i3-wm i3status weston xdotool
                  python3-dbus python3-gi gir1.2-gdkpixbuf-2.0)
# labwc, Raspberry Pi OS's compositor, and the tools that drive it: a virtual keyboard (wtype),
# the window list (wlrctl), the output's size (wlr-randr) and its XWayland's access list (xhost);
# installed where the release has them (Debian 12 has no labwc).
LABWC_PACKAGES=(labwc wtype wlrctl wlr-randr x11-xserver-utils)
# Other architectures (scripts/cross.sh, cross_packages): qemu-user and Debian's cross-compiler,
# and what a cross-build links and runs with, installed for that architecture beside the
# machine's own (dpkg's multiarch): SDL's headers and library, GoogleTest, libpng (the fast
# suite's picture) and the C++ runtime;
# for arm64, whose program runs on desktops, also Mesa's OpenGL and EGL, which SDL loads.
CROSS_PACKAGES=(cmake make dpkg-dev qemu-user)
TARGET_PACKAGES=(libsdl2-dev libgtest-dev libpng-dev libstdc++6)
TARGET_WINDOW_PACKAGES=(libgl1 libglx-mesa0 libegl1 libegl-mesa0 libgl1-mesa-dri)
# Windows: MinGW, and Wine to run what it builds (scripts/windows.sh).
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64)
# The page: Emscripten, and the three browser engines with their drivers (scripts/web.sh).
WEB_PACKAGES=(emscripten)
BROWSER_PACKAGES=(chromium firefox-esr webkit2gtk-driver python3-websocket python3-pil)
# The hosted CI's workflow, checked offline: Debian's YAML linter, and npm for its validator
# (tests/workflow/check.sh).
WORKFLOW_PACKAGES=(yamllint npm)
# What the test command itself installs on the machine it runs on: the tool that makes the
# testbeds that everything else is installed in, the runner that tests in them, and the tools of
# the user namespaces that its testbeds are.
MACHINE_PACKAGES=(mmdebstrap autopkgtest uidmap slirp4netns)
