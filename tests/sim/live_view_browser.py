#!/usr/bin/env python3
"""Drives headless Chromium (Debian's `chromium`) against velmora-sim's live
view through the DevTools protocol on a pipe: loads the page, prints a job
to the printer once the page is live, waits (bounded) for the page to show
it without a reload, saves a screenshot and prints the page's links.

usage: live_view_browser.py CHROMIUM VIEW_URL PRINTER_PORT JOB_FILE SHOT_PNG
Exit status: 0 shown, 1 not shown in time, 3 the browser cannot be started.
Output: one line per link of the job: "link <href>".
"""
import base64
import json
import os
import socket
import subprocess
import sys
import tempfile
import time


class Browser:
    def __init__(self, chromium):
        self.profile = tempfile.TemporaryDirectory(prefix="velmora-chromium-")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        # The browser reads commands on fd 3 and writes answers on fd 4.
        def child():
            a, b = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(a, 3)
            os.dup2(b, 4)
            os.set_inheritable(3, True)
            os.set_inheritable(4, True)
        self.proc = subprocess.Popen(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-extensions", "--disable-background-networking", "--disable-sync",
             "--user-data-dir=" + self.profile.name, "--remote-debugging-pipe",
             "--window-size=1200,1600", "about:blank"],
            close_fds=False, preexec_fn=child,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.session = None

    def call(self, method, params=None, timeout=20):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params or {}}
        if self.session:
            msg["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(msg).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while b"\0" in self.buffer:
                raw, self.buffer = self.buffer.split(b"\0", 1)
                answer = json.loads(raw)
                if answer.get("id") == self.next_id:
                    if "error" in answer:
                        raise RuntimeError(method + ": " + str(answer["error"]))
                    return answer.get("result", {})
            import select
            ready, _, _ = select.select([self.from_browser], [], [], 0.5)
            if ready:
                chunk = os.read(self.from_browser, 1 << 20)
                if not chunk:
                    raise RuntimeError("the browser has gone")
                self.buffer += chunk
        raise TimeoutError(method)

    def open(self, url):
        target = self.call("Target.createTarget", {"url": url})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]

    def eval(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        return result.get("result", {}).get("value")

    def close(self):
        try:
            self.proc.terminate()
            self.proc.wait(timeout=10)
        except Exception:
            self.proc.kill()
        self.profile.cleanup()


def wait_for(browser, expression, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if browser.eval(expression):
            return True
        time.sleep(0.2)
    return False


def main():
    chromium, url, printer_port, job_file, shot = sys.argv[1:6]
    try:
        browser = Browser(chromium)
        browser.call("Browser.getVersion", timeout=120)
    except Exception as e:  # noqa: BLE001
        print("cannot start the browser:", e, file=sys.stderr)
        return 3
    try:
        browser.open(url)
        if not wait_for(browser, "document.getElementById('state') && "
                                 "document.getElementById('state').textContent.startsWith('live')", 60):
            print("the page never went live", file=sys.stderr)
            return 1
        navigations = browser.eval("performance.getEntriesByType('navigation').length")
        marker = browser.eval("window.velmoraMarker = 'loaded once'; window.velmoraMarker")
        with open(job_file, "rb") as f, socket.create_connection(("127.0.0.1", int(printer_port))) as s:
            s.sendall(f.read())
        shown = wait_for(browser, "(() => { const i = document.querySelector('section img');"
                                  " return !!i && i.complete && i.naturalWidth > 0; })()", 60)
        if not shown or browser.eval("window.velmoraMarker") != marker or navigations != 1:
            print("the job was not shown without a reload", file=sys.stderr)
            return 1
        # The picture at its own size, so that a reader can read it back.
        browser.eval("document.querySelectorAll('.pages img').forEach(i => i.style.maxWidth = 'none')")
        time.sleep(0.3)
        png = base64.b64decode(browser.call("Page.captureScreenshot", {"format": "png"})["data"])
        with open(shot, "wb") as f:
            f.write(png)
        for href in browser.eval("Array.from(document.querySelectorAll('section a')).map(a => a.href)"):
            print("link", href)
        return 0
    finally:
        browser.close()


if __name__ == "__main__":
    sys.exit(main())
