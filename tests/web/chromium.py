"""Chromium, headless on SwiftShader's software WebGL, driven over the DevTools protocol."""

import json
import os
import shutil
import subprocess
import time
import urllib.request

from browser import VIEWPORT, SocketBrowser, png, start_group


class Chromium(SocketBrowser):
    name = "chromium"

    @staticmethod
    def missing():
        return None if shutil.which("chromium") else "chromium is not installed"

    def start(self, webgl):
        self.processes.append(start_group(
            ["chromium", "--headless=new", "--no-sandbox", "--use-angle=swiftshader",
             "--enable-unsafe-swiftshader", "--remote-debugging-address=127.0.0.1",
             "--remote-debugging-port=0", f"--user-data-dir={self.profile}",
             "--no-first-run", "--disable-extensions", "--disable-background-networking",
             "--disable-component-update", "--disable-sync",
             *([] if webgl else ["--disable-3d-apis"]), "about:blank"],
            env=self.environment(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 60
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if time.monotonic() > deadline or self.processes[0].poll() is not None:
                raise RuntimeError("Chromium did not start")
            time.sleep(0.1)
        with open(port_file) as file:
            port = int(file.readline())
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=60) as answer:
            page = next(t for t in json.load(answer) if t["type"] == "page")
        self.connect(page["webSocketDebuggerUrl"])
        self.call("Runtime.enable")
        self.call("Page.enable")
        self.call("Emulation.setDeviceMetricsOverride", width=VIEWPORT[0], height=VIEWPORT[1],
                  deviceScaleFactor=1, mobile=False)

    def console_line(self, message):
        if message.get("method") != "Runtime.consoleAPICalled":
            return None
        return " ".join(str(a.get("value", "")) for a in message["params"]["args"])

    def navigate(self, url):
        self.call("Page.navigate", url=url)
        deadline = time.monotonic() + 60
        while self.evaluate("location.href + ' ' + document.readyState") != url + " complete":
            if time.monotonic() > deadline:
                raise RuntimeError(f"{url} did not load")
            time.sleep(0.05)

    def evaluate(self, expression):
        return self.call("Runtime.evaluate", expression=expression,
                         returnByValue=True)["result"].get("value")

    def screenshot(self):
        return png(self.call("Page.captureScreenshot", format="png")["data"])
