"""The web page in headless Chromium, as a visitor would see it.

Usage: page_test.py WEB_DIR EXPECTED_PICTURE_TOOL

Serves WEB_DIR (what scripts/web.sh builds) from 127.0.0.1, opens newton-fractal.html in
headless Chromium on SwiftShader and reads the canvas back through the DevTools protocol:
the picture grows from the top, ends equal to the real-window tests' computed picture (which
EXPECTED_PICTURE_TOOL writes) in every pixel, and a browser without WebGL shows the reason and the program's own
"Error in CSDL::CreateRenderer : ..." line on the page. Exits 77 (skipped) with the reason when
the page, Chromium or a Python module is missing.
"""

import base64
import functools
import http.server
import io
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

WIDTH, HEIGHT = 1280, 720
SKIP = 77


def skip(reason):
    print("SKIPPED:", reason)
    sys.exit(SKIP)


try:
    import websocket
    from PIL import Image
except ImportError as missing:
    skip(f"{missing.name} is not installed (python3-websocket, python3-pil)")

WEB_DIR, EXPECTED_PICTURE_TOOL = sys.argv[1], sys.argv[2]
if not WEB_DIR or not os.path.exists(os.path.join(WEB_DIR, "newton-fractal.html")):
    skip(f"no page in \"{WEB_DIR}\" (NEWTON_WEB_DIR): bash scripts/web.sh test builds and names it")
CHROMIUM = shutil.which("chromium")
if CHROMIUM is None:
    skip("chromium is not installed")


def expected_picture():
    with tempfile.NamedTemporaryFile(suffix=".ppm") as ppm:
        subprocess.run([EXPECTED_PICTURE_TOOL, ppm.name], check=True)
        image = Image.open(ppm.name).convert("RGB")
        assert image.size == (WIDTH, HEIGHT), image.size
        return image.tobytes()


EXPECTED = expected_picture()


def row(data, y):
    return data[y * WIDTH * 3:(y + 1) * WIDTH * 3]


def serve(directory):
    """A static file server on a free port of 127.0.0.1, in a thread; returns it."""
    class Handler(http.server.SimpleHTTPRequestHandler):
        extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                          ".wasm": "application/wasm", ".js": "text/javascript"}

        def log_message(self, *args):
            pass

    handler = functools.partial(Handler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Browser:
    """Headless Chromium on its own profile, driven over the DevTools protocol. A context
    manager: leaving it, however, kills Chromium's whole process group and removes the profile,
    also when the start fails halfway."""

    def __init__(self, *flags):
        self.socket = None
        self.profile = tempfile.mkdtemp(prefix="newton-chromium-")
        # A session of its own, so that its renderer and GPU processes go with it.
        self.process = subprocess.Popen(
            [CHROMIUM, "--headless=new", "--no-sandbox", "--use-angle=swiftshader",
             "--enable-unsafe-swiftshader", "--remote-debugging-address=127.0.0.1",
             "--remote-debugging-port=0", f"--user-data-dir={self.profile}",
             "--no-first-run", "--disable-extensions", *flags, "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            self.connect()
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def connect(self):
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 60
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("Chromium did not start")
            time.sleep(0.1)
        with open(port_file) as file:
            port = int(file.readline())
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list") as answer:
            page = next(t for t in json.load(answer) if t["type"] == "page")
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=120)
        self.next_id = 0
        self.console = []
        self.call("Runtime.enable")
        self.call("Page.enable")
        # One CSS pixel per device pixel, and room for the canvas at its full size.
        self.call("Emulation.setDeviceMetricsOverride", width=1400, height=1000,
                  deviceScaleFactor=1, mobile=False)

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("method") == "Runtime.consoleAPICalled":
                self.console.append(" ".join(str(a.get("value", "")) for a in
                                             message["params"]["args"]))
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]

    def open(self, url):
        """Navigates to url and waits until the page has loaded."""
        self.call("Page.navigate", url=url)
        deadline = time.monotonic() + 60
        while self.evaluate("location.href + ' ' + document.readyState") != url + " complete":
            if time.monotonic() > deadline:
                raise RuntimeError(f"{url} did not load")
            time.sleep(0.05)

    def evaluate(self, expression):
        return self.call("Runtime.evaluate", expression=expression,
                         returnByValue=True)["result"].get("value")

    def canvas(self):
        """The canvas as it shows, as RGB bytes, row-major from the top-left."""
        box = self.evaluate("(() => { const r = document.getElementById('canvas')"
                            ".getBoundingClientRect(); return [r.left + scrollX, r.top + scrollY,"
                            " r.width, r.height]; })()")
        shot = self.call("Page.captureScreenshot", format="png", captureBeyondViewport=True,
                         clip={"x": box[0], "y": box[1], "width": WIDTH, "height": HEIGHT,
                               "scale": 1})
        image = Image.open(io.BytesIO(base64.b64decode(shot["data"]))).convert("RGB")
        assert image.size == (WIDTH, HEIGHT), image.size
        assert box[2:] == [WIDTH, HEIGHT], f"canvas shown at {box[2]} x {box[3]}"
        return image.tobytes()

    def close(self):
        if self.socket is not None:
            self.socket.close()
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = serve(WEB_DIR)
        cls.url = f"http://127.0.0.1:{cls.server.server_port}/newton-fractal.html"

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()

    def drawn_rows(self, data):
        """Rows drawn from the top; every drawn row must be the computed one, the rest black."""
        drawn = 0
        black = bytes(WIDTH * 3)
        while drawn < HEIGHT and row(data, drawn) != black:
            drawn += 1
        for y in range(drawn):
            self.assertEqual(row(data, y), row(EXPECTED, y), f"row {y} differs")
        for y in range(drawn, HEIGHT):
            self.assertEqual(row(data, y), black, f"row {y} drawn below black row {drawn}")
        return drawn

    def test_picture_grows_from_the_top_and_ends_exact(self):
        with Browser() as browser:
            start = time.monotonic()
            browser.open(self.url)
            self.assertEqual(browser.evaluate("document.title"), "Newton fractal")
            partial, last, data = 0, 0, b""
            deadline = time.monotonic() + 600
            while last < HEIGHT and time.monotonic() < deadline:
                data = browser.canvas()
                drawn = self.drawn_rows(data)
                self.assertGreaterEqual(drawn, last, "rows disappeared")
                partial += 0 < drawn < HEIGHT
                last = drawn
            complete = time.monotonic() - start
            self.assertEqual(last, HEIGHT, "the picture did not complete")
            self.assertGreater(partial, 0, "no screenshot caught the picture half drawn")
            wrong = sum(data[i:i + 3] != EXPECTED[i:i + 3] for i in range(0, len(data), 3))
            self.assertEqual(wrong, 0, "pixels differ from the computed picture")
            self.assertEqual(browser.evaluate(
                "getComputedStyle(document.getElementById('problem')).display"), "none")
            print(f"\ncomplete picture in the page after {complete:.1f} s "
                  f"({partial} screenshots caught it half drawn)")

    def test_without_webgl_the_page_says_why(self):
        with Browser("--disable-3d-apis") as browser:
            browser.open(self.url)
            deadline = time.monotonic() + 120
            problem = ""
            while "Error in" not in problem and time.monotonic() < deadline:
                time.sleep(0.2)
                problem = browser.evaluate("document.getElementById('problem').innerText") or ""
            self.assertIn("needs WebGL", problem)
            lines = [line for line in problem.splitlines() if line.startswith("Error in ")]
            self.assertEqual(len(lines), 1, problem)
            self.assertTrue(lines[0].startswith("Error in CSDL::CreateRenderer : "), lines[0])
            self.assertGreater(len(lines[0]), len("Error in CSDL::CreateRenderer : "))
            self.assertIn(lines[0], browser.console)
            self.assertTrue(browser.evaluate(
                "getComputedStyle(document.getElementById('problem')).display") != "none")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
