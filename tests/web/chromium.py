"""Chromium, headless on SwiftShader's software WebGL, driven over the DevTools protocol."""

import json
import os
import shutil
import subprocess
import time
import urllib.request

import websocket

from browser import VIEWPORT, Browser, png, start_group


class Chromium(Browser):
    name = "chromium"

    @staticmethod
    def missing():
        return None if shutil.which("chromium") else "chromium is not installed"

    def __init__(self, webgl=True):
        super().__init__()
        self.socket = None
        self.lines = []
        self.next_id = 0
        try:
            self.start(webgl)
        except BaseException:
            self.close()
            raise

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
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list") as answer:
            page = next(t for t in json.load(answer) if t["type"] == "page")
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=120)
        self.call("Runtime.enable")
        self.call("Page.enable")
        self.call("Emulation.setDeviceMetricsOverride", width=VIEWPORT[0], height=VIEWPORT[1],
                  deviceScaleFactor=1, mobile=False)

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("method") == "Runtime.consoleAPICalled":
                self.lines.append(" ".join(str(a.get("value", "")) for a in
                                           message["params"]["args"]))
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]

    def open(self, url):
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

    def console(self):
        return self.lines

    def close(self):
        if self.socket is not None:
            self.socket.close()
            self.socket = None
        super().close()
