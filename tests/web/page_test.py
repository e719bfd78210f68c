"""The web page in a browser, as a visitor would see it: written once against the browser
interface (browser.py) and run in each engine behind it (Chromium, Firefox, WebKit).

Usage: page_test.py ENGINE WEB_DIR EXPECTED_PICTURE_TOOL [TEST...]

Serves WEB_DIR (what scripts/web.sh builds) from 127.0.0.1, opens newton-fractal.html in the
engine and reads the canvas back off the viewport: the picture grows from the top, ends equal to
the real-window tests' computed picture (which EXPECTED_PICTURE_TOOL writes) in every pixel, and
a browser without WebGL shows the reason and exactly one of the program's own
"Error in CSDL::CreateRenderer : ..." lines on the page (and in the console, where the engine's
protocol gives it). Exits 77 (skipped) with the reason when the page, the engine or a Python
module is missing. ctest runs the Page tests; bench/measure.sh runs the Floor one by name.
"""

import functools
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SKIP = 77


def skip(reason):
    print("SKIPPED:", reason)
    sys.exit(SKIP)


try:
    import websocket  # noqa: F401  (the engines' protocols)
    from PIL import Image
except ImportError as missing:
    skip(f"{missing.name} is not installed (python3-websocket, python3-pil)")

from browser import HEIGHT, WIDTH  # noqa: E402
from chromium import Chromium  # noqa: E402
from firefox import Firefox  # noqa: E402
from webkit import WebKit  # noqa: E402

ENGINES = {engine.name: engine for engine in (Chromium, Firefox, WebKit)}
ENGINE, EXPECTED_PICTURE_TOOL = ENGINES.get(sys.argv[1]), sys.argv[2]
WEB_DIR = os.environ.get("NEWTON_WEB_DIR", "")
if ENGINE is None:
    skip(f"no engine named {sys.argv[1]}: {', '.join(ENGINES)}")
if not WEB_DIR or not os.path.exists(os.path.join(WEB_DIR, "newton-fractal.html")):
    skip(f"no page in \"{WEB_DIR}\" (NEWTON_WEB_DIR): bash scripts/web.sh test builds and names it")
if ENGINE.missing():
    skip(ENGINE.missing())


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


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = serve(WEB_DIR)
        cls.url = f"http://127.0.0.1:{cls.server.server_port}/newton-fractal.html"

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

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
        with ENGINE() as browser:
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
        with ENGINE(webgl=False) as browser:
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
            console = browser.console()
            if console is not None:
                self.assertEqual([line for line in console if line.startswith("Error in ")],
                                 lines)
            self.assertNotEqual(browser.evaluate(
                "getComputedStyle(document.getElementById('problem')).display"), "none")


class Floor(unittest.TestCase):
    """The page's floor (bench/PageFloor.cpp), which bench/measure.sh runs by name beside the
    picture test: the same page presenting its canvas 720 times with the buffer unchanged, timed
    as the picture is, from the navigation, with the canvas read back as often meanwhile."""

    def test_floor_page_presents_720_times(self):
        if not os.path.exists(os.path.join(WEB_DIR, "bench", "newton-fractal-floor.html")):
            self.skipTest(f"no floor page in \"{WEB_DIR}/bench\"")
        server = serve(WEB_DIR)
        try:
            with ENGINE() as browser:
                start = time.monotonic()
                port = server.server_port
                browser.open(f"http://127.0.0.1:{port}/bench/newton-fractal-floor.html")
                deadline = start + 600
                presents = ""
                while not presents and time.monotonic() < deadline:
                    browser.canvas()
                    presents = browser.evaluate("document.body.dataset.presents || ''")
                seconds = time.monotonic() - start
                self.assertEqual(presents, "720", "the floor page did not present 720 times")
                print(f"\n720 presents in the floor page after {seconds:.1f} s")
        finally:
            server.shutdown()
            server.server_close()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
