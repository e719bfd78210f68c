"""The small browser interface that the page's test is written against, and what the engines
behind it share: their processes, the X display the desktop engines need, and the canvas read
off a screenshot of the viewport.

An engine is a context manager: leaving it, however, stops the browser's whole process group,
its driver's and its display's, and removes its profile, also when its start failed halfway.
"""

import base64
import ctypes
import io
import json
import os
import signal
import subprocess
import tempfile
import time

import websocket
from PIL import Image

WIDTH, HEIGHT = 1280, 720
PR_SET_PDEATHSIG = 1
# Room for the page's heading and the canvas at its full size, one CSS pixel per device pixel.
VIEWPORT = (1400, 1000)
XVFB_ARGS = os.path.join(os.path.dirname(__file__), "..", "window", "xvfb.args")

# The page's own background (packaging/web/shell.html), beside the canvas once it shows.
PAGE_BACKGROUND = (0x20, 0x20, 0x20)
# The canvas's box in the viewport, rounded to whole pixels: engines place it at a fractional
# top (111.68 CSS px), which their element screenshots round differently.
CANVAS_BOX = ("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
              " return [Math.round(r.left), Math.round(r.top), r.width, r.height]; })()")


def die_with_parent():
    """In the child: SIGKILL when the test's process ends, however it ends (a time limit's kill
    included), since the group of its own keeps it from the test's signals."""
    ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def start_group(argv, env=None, **options):
    """Starts argv in a process group of its own, so that kill_group takes its children too."""
    return subprocess.Popen(argv, env=env, start_new_session=True, preexec_fn=die_with_parent,
                            **options)


def kill_group(process):
    if process is None:
        return
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()
    for stream in (process.stdout, process.stderr):
        if stream is not None:
            stream.close()


def kill_naming(text):
    """Kills every process whose command line names text: helpers that left the group, such as
    Chromium's crash handler, still name the browser's profile."""
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as file:
                if text.encode() in file.read():
                    os.kill(int(entry), signal.SIGKILL)
        except (OSError, ValueError):
            pass


class Display:
    """An Xvfb of its own, on a display number it picks, for the engines that need X."""

    def __init__(self):
        with open(XVFB_ARGS) as file:
            args = file.read().split()
        read, write = os.pipe()
        self.process = start_group(["Xvfb", *args], pass_fds=(write,),
                                   stdout=write, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            number = numbers.readline().strip()
        if not number:
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number

    def close(self):
        kill_group(self.process)


class Browser:
    """One engine, started with WebGL on or off: open a page, evaluate an expression, take a
    screenshot of the viewport, and read the console lines where the engine's protocol gives
    them (None where it does not). An engine defines start, navigate, evaluate and screenshot,
    and console where it can."""

    name = ""

    def __init__(self, webgl=True):
        self.profile = tempfile.mkdtemp(prefix=f"newton-{self.name}-")
        self.display = None
        self.processes = []
        try:
            self.start(webgl)
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def close(self):
        for process in reversed(self.processes):
            kill_group(process)
        self.processes = []
        kill_naming(self.profile)
        if self.display is not None:
            self.display.close()
            self.display = None
        subprocess.run(["rm", "-rf", self.profile], check=False)

    def environment(self):
        """The browser's environment: its caches, data and settings inside its profile, which
        goes with it, rather than in the user's home."""
        folders = {name: os.path.join(self.profile, name.lower())
                   for name in ("XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME")}
        return {**os.environ, **folders}

    def start_display(self):
        """An Xvfb for this browser; returns the environment that names it."""
        self.display = Display()
        return {**self.environment(), "DISPLAY": self.display.name}

    def start(self, webgl):
        raise NotImplementedError

    def navigate(self, url):
        """Loads url in the engine's one page."""
        raise NotImplementedError

    def open(self, url):
        """Loads url and waits until the page shows: an engine may answer its load before the
        first paint, when the viewport is still blank white."""
        self.navigate(url)
        deadline = time.monotonic() + 60
        while True:
            left, top, _, _ = self.evaluate(CANVAS_BOX)
            shot = Image.open(io.BytesIO(self.screenshot())).convert("RGB")
            if shot.getpixel((left // 2, top)) == PAGE_BACKGROUND:
                return
            if time.monotonic() > deadline:
                raise RuntimeError(f"{url} did not show within a minute")
            time.sleep(0.05)

    def evaluate(self, expression):
        raise NotImplementedError

    def screenshot(self):
        """The viewport as PNG bytes."""
        raise NotImplementedError

    def console(self):
        return None

    def canvas(self):
        """The canvas as it shows, as RGB bytes, row-major from the top-left."""
        left, top, width, height = self.evaluate(CANVAS_BOX)
        assert [width, height] == [WIDTH, HEIGHT], f"canvas shown at {width} x {height}"
        shot = Image.open(io.BytesIO(self.screenshot())).convert("RGB")
        assert shot.size[0] >= left + WIDTH and shot.size[1] >= top + HEIGHT, shot.size
        return shot.crop((left, top, left + WIDTH, top + HEIGHT)).tobytes()


def png(data):
    return base64.b64decode(data)


class SocketBrowser(Browser):
    """An engine driven over one websocket of numbered JSON commands, their answers and events
    (Chromium's DevTools protocol, WebDriver BiDi); console_line picks the console's lines out
    of the events."""

    def __init__(self, webgl=True):
        self.socket = None
        self.next_id = 0
        self.lines = []
        super().__init__(webgl)

    def connect(self, address, **options):
        self.socket = websocket.create_connection(address, timeout=120, **options)

    def console_line(self, message):
        raise NotImplementedError

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            line = self.console_line(message)
            if line is not None:
                self.lines.append(line)
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']} {message.get('message', '')}")
                return message["result"]

    def console(self):
        return self.lines

    def close(self):
        if self.socket is not None:
            self.socket.close()
            self.socket = None
        super().close()
