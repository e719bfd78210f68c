"""Firefox ESR (Gecko), headless on an Xvfb of its own (without a display it has no WebGL; with
one, WebGL 2 on Mesa's llvmpipe), driven over its built-in WebDriver BiDi."""

import json
import queue
import re
import shutil
import subprocess
import threading
import time

from browser import VIEWPORT, SocketBrowser, png, start_group

# A quiet profile: no first-run pages, reports or updates, and WebGL on or off as asked.
PREFERENCES = """
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.disabledForTesting", true);
user_pref("network.connectivity-service.enabled", false);
user_pref("webgl.disabled", {disabled});
"""


class Firefox(SocketBrowser):
    name = "firefox"

    @staticmethod
    def missing():
        return None if shutil.which("firefox-esr") else "firefox-esr is not installed"

    def start(self, webgl):
        with open(f"{self.profile}/user.js", "w") as file:
            file.write(PREFERENCES.replace("{disabled}", "false" if webgl else "true"))
        env = self.start_display()
        process = start_group(
            ["firefox-esr", "--headless", "--no-remote", "--profile", self.profile,
             "--remote-debugging-port", "0", "about:blank"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.processes.append(process)
        # The address comes on standard error, read by a thread of its own so that the deadline
        # holds while Firefox says nothing; the rest is read and dropped, so that a full pipe
        # cannot stall the browser.
        addresses = queue.Queue()

        def read_errors():
            for line in process.stderr:
                found = re.search(r"WebDriver BiDi listening on (ws://\S+)", line)
                if found:
                    addresses.put(found.group(1))
            addresses.put(None)

        threading.Thread(target=read_errors, daemon=True).start()
        try:
            address = addresses.get(timeout=60)
        except queue.Empty:
            raise RuntimeError("Firefox offered no WebDriver BiDi within 60 s") from None
        if address is None:
            raise RuntimeError("Firefox did not start")
        # No Origin header: Firefox refuses connections that name one it has not been told of.
        self.connect(address + "/session", suppress_origin=True)
        self.call("session.new", capabilities={})
        self.call("session.subscribe", events=["log.entryAdded"])
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
        self.call("browsingContext.setViewport", context=self.context,
                  viewport={"width": VIEWPORT[0], "height": VIEWPORT[1]}, devicePixelRatio=1)

    def console_line(self, message):
        if message.get("method") != "log.entryAdded":
            return None
        return message["params"].get("text", "")

    def navigate(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def evaluate(self, expression):
        result = self.call("script.evaluate", expression=f"JSON.stringify({expression})",
                           target={"context": self.context}, awaitPromise=False)
        if result.get("type") != "success":
            raise RuntimeError(f"{expression}: {result}")
        value = result["result"].get("value")
        return None if value is None else json.loads(value)

    def screenshot(self):
        return png(self.call("browsingContext.captureScreenshot", context=self.context)["data"])

