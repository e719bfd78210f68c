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
        port = free_port()
        self.processes.append(start_group(["WebKitWebDriver", f"--port={port}"], env=env,
                                          stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL))
        self.base = f"http://127.0.0.1:{port}"
        deadline = time.monotonic() + 60
        while True:
            try:
                self.request("GET", "/status")
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise RuntimeError("WebKitWebDriver did not start")
                time.sleep(0.1)
        args = ["--automation", f"--enable-webgl={'true' if webgl else 'false'}"]
        answer = self.request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": MINIBROWSERS[0], "args": args}}}})
        self.session = f"/session/{answer['sessionId']}"
        self.request("POST", self.session + "/window/rect",
                     {"width": VIEWPORT[0], "height": VIEWPORT[1]})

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
