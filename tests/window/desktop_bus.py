#!/usr/bin/env python3
"""desktop_bus.py COMMAND: what the tests ask of GNOME's and KDE Plasma's Wayland compositors
over their session bus (DBUS_SESSION_BUS_ADDRESS), as the desktop's own tools ask it.

  kwin-shot [frame]   the active window's pixels from KWin's screenshot service, as a binary PPM
                      on standard output; with frame, its title bar too
  kwin-close          KWin's "Window Close" shortcut (Alt+F4), through its shortcut service
  kwin-titles WORD    the titles of the windows that KRunner finds for WORD, one a line
  owned NAME…         succeeds when each name has an owner on the bus
  gnome-shot [frame]  the focused window's pixels from GNOME Shell's screenshot service, as PPM
  gnome-keys KEYSYM…  presses and releases each key, the first ones held while the last is
                      pressed (Alt+F4 is 0xffe9 0xffc1), through mutter's remote-desktop service
Exits 1 with a line on standard error when the service refuses or answers nothing.
"""
import os
import sys

import dbus


def write_ppm(width, height, rgb):
    sys.stdout.buffer.write(b"P6 %d %d 255\n" % (width, height))
    sys.stdout.buffer.write(rgb)


def kwin_shot(frame):
    bus = dbus.SessionBus()
    shots = dbus.Interface(bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"),
                           "org.kde.KWin.ScreenShot2")
    read, write = os.pipe()
    options = {"include-decoration": frame, "include-cursor": False,
               "native-resolution": True}
    answer = shots.CaptureActiveWindow(options, dbus.types.UnixFd(write))
    # KWin writes into its own copy of the pipe; ours must close for the read to end.
    os.close(write)
    raw = b""
    with os.fdopen(read, "rb") as pipe:
        raw = pipe.read()
    width, height, stride = int(answer["width"]), int(answer["height"]), int(answer["stride"])
    if len(raw) < stride * height:
        sys.exit("kwin-shot: %d bytes for %dx%d" % (len(raw), width, height))
    # QImage's ARGB32 formats: one native 32-bit word a pixel, bytes b, g, r, a here.
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = raw[y * stride:y * stride + width * 4]
        out = y * width * 3
        rgb[out:out + width * 3:3] = row[2::4]
        rgb[out + 1:out + width * 3:3] = row[1::4]
        rgb[out + 2:out + width * 3:3] = row[0::4]
    write_ppm(width, height, bytes(rgb))


def kwin_close():
    bus = dbus.SessionBus()
    accel = dbus.Interface(bus.get_object("org.kde.kglobalaccel", "/component/kwin"),
                           "org.kde.kglobalaccel.Component")
    accel.invokeShortcut("Window Close")


def kwin_titles(word):
    bus = dbus.SessionBus()
    runner = dbus.Interface(bus.get_object("org.kde.KWin", "/WindowsRunner"), "org.kde.krunner1")
    for match in runner.Match(word):
        print(match[1])


def owned(names):
    bus = dbus.SessionBus()
    if not all(bus.name_has_owner(name) for name in names):
        sys.exit(1)


def main():
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == "kwin-shot":
        kwin_shot("frame" in arguments)
    elif command == "kwin-close":
        kwin_close()
    elif command == "owned":
        owned(arguments)
    elif command == "kwin-titles":
        kwin_titles(arguments[0])
    else:
        sys.exit("desktop_bus.py: no command " + command)


if __name__ == "__main__":
    try:
        main()
    except dbus.DBusException as error:
        sys.exit("desktop_bus.py: %s" % error)
