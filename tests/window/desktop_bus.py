#!/usr/bin/env python3
"""desktop_bus.py: what the tests ask of GNOME's and KDE Plasma's Wayland compositors over their
session bus (DBUS_SESSION_BUS_ADDRESS), as the desktop's own tools ask it. One helper serves a
desktop for its whole life, so that no read starts a Python of its own: it takes one command a
line on standard input and answers each on standard output with "ok N" and a line end followed
by N bytes of answer, or with "error TEXT" on one line.

  kwin-shot [frame]   the active window's pixels from KWin's screenshot service, as a binary
                      PPM; with frame, its title bar too
  kwin-close          KWin's "Window Close" shortcut (Alt+F4), through its shortcut service,
                      once KRunner lists a window titled "Newton fractal"
  kwin-titles WORD    the titles of the windows that KRunner finds for WORD, one a line
  kwin-size           the width and height of the window titled "Newton fractal" without its
                      frame (its surface), as a script that KWin runs tells them; "x11" for
                      an X window, whose size the X server tells
  gnome-leave-overview  leaves the overview that GNOME Shell starts in
  gnome-titles        the titles of the windows that GNOME Shell shows, one a line
  owned NAME…         answers "yes" when each name has an owner on the bus, else "no"
  gnome-shot [frame]  the focused window's pixels from GNOME Shell's screenshot service, as PPM;
                      with frame, the whole screen, title bar included
  gnome-size          the width and height of the window titled "Newton fractal" without its
                      frame, as mutter keeps them (a Wayland window's surface, an X window's
                      client area), through GNOME Shell's Eval
  gnome-close         closes the window titled "Newton fractal" as Alt+F4 and the overview do
                      (Meta.Window.delete), through GNOME Shell's Eval (the tests start it in
                      unsafe mode)
A service that refuses or answers nothing gives an error answer.
"""
import os
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

# KWin's scripts answer by calling back on the bus, which takes a main loop to receive.
DBusGMainLoop(set_as_default=True)


class Failure(Exception):
    """A command that the desktop did not carry out."""


def ppm(width, height, rgb):
    return b"P6 %d %d 255\n" % (width, height) + rgb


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
        raise Failure("kwin-shot: %d bytes for %dx%d" % (len(raw), width, height))
    # QImage's ARGB32 formats: one native 32-bit word a pixel, bytes b, g, r, a here.
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = raw[y * stride:y * stride + width * 4]
        out = y * width * 3
        rgb[out:out + width * 3:3] = row[2::4]
        rgb[out + 1:out + width * 3:3] = row[1::4]
        rgb[out + 2:out + width * 3:3] = row[0::4]
    return ppm(width, height, bytes(rgb))


def kwin_close():
    # Alt+F4 closes whatever window is active: it must be the program's, or a close with no
    # window of the program's there would pass as sent.
    if b"Newton fractal\n" not in kwin_titles("Newton").splitlines(keepends=True):
        raise Failure("kwin-close: no window titled Newton fractal")
    bus = dbus.SessionBus()
    accel = dbus.Interface(bus.get_object("org.kde.kglobalaccel", "/component/kwin"),
                           "org.kde.kglobalaccel.Component")
    accel.invokeShortcut("Window Close")
    return b""


def kwin_titles(word):
    bus = dbus.SessionBus()
    runner = dbus.Interface(bus.get_object("org.kde.KWin", "/WindowsRunner"), "org.kde.krunner1")
    return "".join(str(match[1]) + "\n" for match in runner.Match(word)).encode()


class SizeReceiver(dbus.service.Object):
    """Takes the size that a KWin script sends back."""

    NAME = "org.newtonfractal.Tests"

    def __init__(self, bus):
        self.name = dbus.service.BusName(self.NAME, bus)
        super().__init__(bus, "/Size")
        self.sizes = []

    # A script's numbers reach the bus as integers or as doubles.
    @dbus.service.method(NAME)
    def Size(self, width, height, x_window):
        self.sizes.append((int(width), int(height), int(x_window)))


RECEIVER = []

# KWin 5's scripts list windows with clientList, KWin 6's with windowList. A Wayland window's
# buffer is its surface, without the frame that KWin draws; an X window's is the frame, and the
# script sends its X id instead (0 for a Wayland window).
KWIN_SIZE_SCRIPT = """
const windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
const w = windows.find(w => w.caption === "Newton fractal");
if (w)
    callDBus("%s", "/Size", "%s", "Size", w.bufferGeometry.width, w.bufferGeometry.height,
             w.windowId || 0);
""" % (SizeReceiver.NAME, SizeReceiver.NAME)


def kwin_size():
    import tempfile
    bus = dbus.SessionBus()
    if not RECEIVER:
        RECEIVER.append(SizeReceiver(bus))
    receiver = RECEIVER[0]
    receiver.sizes.clear()
    scripting = dbus.Interface(bus.get_object("org.kde.KWin", "/Scripting"),
                               "org.kde.kwin.Scripting")
    with tempfile.NamedTemporaryFile("w", suffix=".js", dir=os.environ["XDG_RUNTIME_DIR"]) as script:
        script.write(KWIN_SIZE_SCRIPT)
        script.flush()
        scripting.unloadScript("newton-size")
        # Its one-argument form names the script by its path.
        scripting.loadScript(script.name, "newton-size", signature="ss")
        scripting.start()
        context = GLib.MainContext.default()
        end = time.monotonic() + 5
        while not receiver.sizes and time.monotonic() < end:
            context.iteration(False) or time.sleep(0.01)
        scripting.unloadScript("newton-size")
    if not receiver.sizes:
        raise Failure("kwin-size: no window titled Newton fractal")
    width, height, x_window = receiver.sizes[0]
    return b"x11" if x_window else b"%d %d" % (width, height)


def gnome_eval(command, code):
    """Runs code through GNOME Shell's Eval (which answers only in its unsafe mode), with w the
    window titled "Newton fractal": a command with no window of the program's there fails."""
    bus = dbus.SessionBus()
    shell = dbus.Interface(bus.get_object("org.gnome.Shell", "/org/gnome/Shell"),
                           "org.gnome.Shell")
    ok, answer = shell.Eval(
        "const w = global.get_window_actors().map(a => a.meta_window)"
        ".find(w => w.get_title() === 'Newton fractal');"
        "if (!w) throw new Error('no window titled Newton fractal');" + code)
    if not ok:
        raise Failure(command + ": " + str(answer))
    return str(answer)


def gnome_size():
    # A Wayland window (client type 0) draws its own frame, if any, beside its main surface,
    # whose size is the buffer's rectangle; mutter frames an X window itself.
    size = gnome_eval("gnome-size",
                      "const r = w.get_client_type() === 0 ? w.get_buffer_rect()"
                      " : w.frame_rect_to_client_rect(w.get_frame_rect());"
                      "`${r.width} ${r.height}`")
    return size.strip('"').encode()


def gnome_close():
    # What Alt+F4 and the overview's close do: mutter asks the window to close (a Wayland window
    # gets xdg_toplevel.close).
    gnome_eval("gnome-close", "w.delete(global.get_current_time())")
    return b""


def gnome_leave_overview():
    bus = dbus.SessionBus()
    # The signature is given, not read from the object: read before the object is complete
    # (GNOME 48 and later), it would send the value as a boolean, not a variant, which GNOME Shell
    # refuses.
    shell = dbus.Interface(bus.get_object("org.gnome.Shell", "/org/gnome/Shell", introspect=False),
                           "org.freedesktop.DBus.Properties")

    def overview():
        # None while the object does not answer yet: GNOME 48 and later export it a moment after
        # they own their names.
        try:
            return bool(shell.Get("org.gnome.Shell", "OverviewActive"))
        except dbus.DBusException:
            return None

    # GNOME Shell shows the overview as its start-up animation ends, a moment after its services
    # answer: wait for it, leave it, and see that it stays away. (Leaving it by a key press would
    # count as the user's input, after which mutter gives no focus to a window that the user did
    # not start itself.)
    end = time.monotonic() + 20
    while not overview() and time.monotonic() < end:
        time.sleep(0.1)
    calm = 0
    while calm < 10 and time.monotonic() < end:
        active = overview()
        if active is None:
            calm = 0
        elif active:
            shell.Set("org.gnome.Shell", "OverviewActive", False, signature="ssv")
            calm = 0
        else:
            calm += 1
        time.sleep(0.1)
    if calm < 10:
        raise Failure("gnome-leave-overview: the overview stays")
    return b""


def gnome_shot(frame):
    import tempfile
    import gi
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf
    bus = dbus.SessionBus()
    # GNOME Shell answers only the callers on its allow-list: GNOME's screenshot tool up to
    # GNOME 48, the desktop's portal in all.
    bus.request_name("org.gnome.Screenshot")
    bus.request_name("org.freedesktop.impl.portal.desktop.gnome")
    shots = dbus.Interface(bus.get_object("org.gnome.Shell.Screenshot",
                                          "/org/gnome/Shell/Screenshot"),
                           "org.gnome.Shell.Screenshot")
    with tempfile.TemporaryDirectory(dir=os.environ["XDG_RUNTIME_DIR"]) as folder:
        path = os.path.join(folder, "shot.png")
        if frame:
            # The window's own read leaves out the title bar that the program draws itself
            # (libdecor's, beside its surface), so the whole screen is read.
            done, _ = shots.Screenshot(False, False, path)
        else:
            done, _ = shots.ScreenshotWindow(False, False, False, path)
        if not done:
            raise Failure("gnome-shot: no window to read")
        image = GdkPixbuf.Pixbuf.new_from_file(path)
    width, height, stride = image.get_width(), image.get_height(), image.get_rowstride()
    step = image.get_n_channels()
    pixels = image.get_pixels()
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = pixels[y * stride:y * stride + width * step]
        out = y * width * 3
        for channel in range(3):
            rgb[out + channel:out + width * 3:3] = row[channel::step]
    return ppm(width, height, bytes(rgb))


def gnome_titles():
    bus = dbus.SessionBus()
    # The window list is for the desktop's portal only.
    bus.request_name("org.freedesktop.impl.portal.desktop.gnome")
    shell = dbus.Interface(bus.get_object("org.gnome.Shell", "/org/gnome/Shell/Introspect"),
                           "org.gnome.Shell.Introspect")
    windows = shell.GetWindows().values()
    return "".join(str(window.get("title", "")) + "\n" for window in windows).encode()


def owned(names):
    bus = dbus.SessionBus()
    return b"yes" if all(bus.name_has_owner(name) for name in names) else b"no"


COMMANDS = {
    "kwin-shot": lambda arguments: kwin_shot("frame" in arguments),
    "kwin-close": lambda arguments: kwin_close(),
    "kwin-titles": lambda arguments: kwin_titles(arguments[0]),
    "kwin-size": lambda arguments: kwin_size(),
    "gnome-close": lambda arguments: gnome_close(),
    "gnome-leave-overview": lambda arguments: gnome_leave_overview(),
    "gnome-shot": lambda arguments: gnome_shot("frame" in arguments),
    "gnome-titles": lambda arguments: gnome_titles(),
    "gnome-size": lambda arguments: gnome_size(),
    "owned": owned,
}


def answer(line):
    words = line.split()
    if not words or words[0] not in COMMANDS:
        raise Failure("no command " + line.strip())
    return COMMANDS[words[0]](words[1:])


def main():
    out = sys.stdout.buffer
    for line in sys.stdin:
        try:
            data = answer(line)
            out.write(b"ok %d\n" % len(data) + data)
        except (Failure, dbus.DBusException) as error:
            out.write(b"error %s\n" % " ".join(str(error).split()).encode())
        out.flush()


if __name__ == "__main__":
    main()
