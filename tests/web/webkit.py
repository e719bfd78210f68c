"""WebKitGTK, the engine of Safari: its MiniBrowser on an Xvfb of its own (it needs a display),
driven over W3C WebDriver by WebKitWebDriver. Its protocol gives no console lines."""

import glob
import json
import shutil
import socket
import subprocess
import time
import urllib.request

from browser import VIEWPORT, Browser, png, start_group

MINIBROWSERS = glob.glob("/usr/lib/*/webkit2gtk-4.1/MiniBrowser")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class WebKit(Browser):
    name = "webkit"
    session = None  # the WebDriver session's path, once there is one

    @staticmethod
    def missing():
        if not shutil.which("WebKitWebDriver"):
            return "WebKitWebDriver is not installed (webkit2gtk-driver)"
        return None if MINIBROWSERS else "MiniBrowser is not installed (libwebkit2gtk-4.1-0)"

    def start(self, webgl):
        env = self.start_display()
        # Another run on the machine may take the free port before the driver binds it; the
        # driver then ends at once, and is started again on another port.
        for _ in range(5):
            if self.start_driver(env):
                break
        else:
            raise RuntimeError("WebKitWebDriver did not start")
        args = ["--automation", f"--enable-webgl={'true' if webgl else 'false'}"]
        answer = self.request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": MINIBROWSERS[0], "args": args}}}})
        self.session = f"/session/{answer['sessionId']}"
        self.request("POST", self.session + "/window/rect",
                     {"width": VIEWPORT[0], "height": VIEWPORT[1]})

    def start_driver(self, env):
        """Starts WebKitWebDriver on a free port; False if it ended, its port taken."""
        port = free_port()
        driver = start_group(["WebKitWebDriver", f"--port={port}"], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(driver)
        self.base = f"http://127.0.0.1:{port}"
        deadline = time.monotonic() + 60
        while driver.poll() is None:
            try:
                self.request("GET", "/status")
            except OSError:
                if time.monotonic() > deadline:
                    raise RuntimeError("WebKitWebDriver did not answer")
                time.sleep(0.1)
                continue
            # The answer may have come from another driver on that port: ours has then failed
            # to bind it, and ends within this wait.
            time.sleep(0.5)
            return driver.poll() is None
        return False

    def request(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=120) as answer:
            return json.load(answer)["value"]

    def navigate(self, url):
        self.request("POST", self.session + "/url", {"url": url})

    def evaluate(self, expression):
        return self.request("POST", self.session + "/execute/sync",
                            {"script": f"return {expression};", "args": []})

    def screenshot(self):
        return png(self.request("GET", self.session + "/screenshot"))

    def close(self):
        if self.session is not None:
            try:
                self.request("DELETE", self.session)
            except OSError:
                pass
            self.session = None
        super().close()
