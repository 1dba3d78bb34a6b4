#!/usr/bin/env python3
"""Opens a page in headless chromium and reports what it shows, through the DevTools protocol on
a pipe (no port, no network): waits until the page shows `--rows` pixel rows, then until its
lifetime cycle count has gone up without a reload, and prints one JSON document:
{"rows": [...row ids], "first": {"cycles", "updates", "text"}, "later": {...}} or {"error": ...}.
With --screenshot FILE it also saves a PNG of the page."""
import argparse
import base64
import json
import os
import subprocess
import sys
import tempfile
import time

EXPRESSION = """JSON.stringify({
  rows: Array.from(document.querySelectorAll('#pixels tr')).map(r => r.id),
  cycles: Number(document.body.dataset.cycles || -1),
  updates: Number(document.body.dataset.updates || 0),
  text: document.getElementById('figures').innerText,
  connection: document.getElementById('connection').textContent
})"""


class Browser:
    def __init__(self, chromium, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def child_fds():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe",
             "--no-first-run", "--user-data-dir=" + profile, "--window-size=1400,1000", "about:blank"],
            pass_fds=(3, 4), preexec_fn=child_fds, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.next_id = 0
        self.buffer = b""

    def call(self, method, params=None, session=None, deadline=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        end = time.time() + deadline
        while time.time() < end:
            while b"\0" in self.buffer:
                raw, self.buffer = self.buffer.split(b"\0", 1)
                answer = json.loads(raw)
                if answer.get("id") == self.next_id:
                    if "error" in answer:
                        raise RuntimeError(method + ": " + json.dumps(answer["error"]))
                    return answer.get("result", {})
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("the browser went away")
            self.buffer += chunk
        raise RuntimeError(method + ": no answer")

    def close(self):
        try:
            self.call("Browser.close", deadline=5)
        except Exception:
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--url", required=True)
    parser.add_argument("--rows", type=int, required=True)
    parser.add_argument("--deadline", type=float, default=120)
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(args.chromium, profile)
        try:
            target = browser.call("Target.createTarget", {"url": args.url})["targetId"]
            session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]

            def state():
                result = browser.call("Runtime.evaluate", {"expression": EXPRESSION, "returnByValue": True},
                                      session)
                value = result.get("result", {}).get("value")
                return json.loads(value) if isinstance(value, str) else None

            end = time.time() + args.deadline
            first = None
            while time.time() < end:
                s = state()
                if s and len(s["rows"]) == args.rows and s["cycles"] >= 1:
                    first = s
                    break
                time.sleep(0.2)
            if not first:
                print(json.dumps({"error": "the page never showed the rows", "last": state()}))
                return 1
            later = None
            while time.time() < end:
                s = state()
                if s and s["cycles"] > first["cycles"]:
                    later = s
                    break
                time.sleep(0.2)
            if args.screenshot:
                shot = browser.call("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True},
                                    session)
                with open(args.screenshot, "wb") as f:
                    f.write(base64.b64decode(shot["data"]))
            print(json.dumps({"rows": first["rows"], "first": first, "later": later}))
            return 0 if later else 1
        except RuntimeError as e:
            print(json.dumps({"error": str(e)}))
            return 1
        finally:
            browser.close()


if __name__ == "__main__":
    sys.exit(main())
