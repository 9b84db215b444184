#!/usr/bin/env python3
"""Plays a video file in headless chromium to its end and reports what the page saw.

    tools/play_in_chromium.py FILE [PLAYBACK_RATE]

Serves the file's folder on 127.0.0.1, opens a page with a <video> element and
drives chromium over --remote-debugging-pipe. Exit 0 when the video played to
its end with no media error; prints one JSON line with the page's figures.
"""
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

PAGE = """<!doctype html><title>play</title>
<video id=v muted playsinline src="{name}"></video>
<script>
window.report = {{played: false, ended: false, error: null}};
const v = document.getElementById('v');
v.playbackRate = {rate};
v.addEventListener('playing', () => window.report.played = true);
v.addEventListener('ended', () => window.report.ended = true);
v.addEventListener('error', () => window.report.error = v.error && v.error.message || String(v.error && v.error.code));
v.play().catch(e => window.report.error = String(e));
</script>"""


class Pipe:
    def __init__(self, to_browser, from_browser):
        self.out = to_browser
        self.inp = from_browser
        self.next_id = 0
        self.buffer = b""

    def send(self, message):
        self.next_id += 1
        message["id"] = self.next_id
        os.write(self.out, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self.buffer:
                chunk = os.read(self.inp, 65536)
                if not chunk:
                    raise RuntimeError("chromium closed the pipe")
                self.buffer += chunk
            line, self.buffer = self.buffer.split(b"\0", 1)
            reply = json.loads(line)
            if reply.get("id") == self.next_id:
                return reply

    def call(self, method, **params):
        return self.send({"method": method, "params": params})


def main():
    path = os.path.abspath(sys.argv[1])
    rate = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
    work = tempfile.mkdtemp()
    browser = None
    try:
        shutil.copy(path, os.path.join(work, os.path.basename(path)))
        with open(os.path.join(work, "index.html"), "w") as page:
            page.write(PAGE.format(name=os.path.basename(path), rate=rate))
        handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=work)
        http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        to_r, to_w = os.pipe()
        from_r, from_w = os.pipe()
        browser = subprocess.Popen(
            ["chromium", "--headless=new", "--remote-debugging-pipe", "--no-sandbox", "--disable-gpu",
             "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--autoplay-policy=no-user-gesture-required", "--user-data-dir=" + os.path.join(work, "profile"),
             "about:blank"],
            pass_fds=(3, 4), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, preexec_fn=lambda: (os.dup2(to_r, 3), os.dup2(from_w, 4)))
        os.close(to_r)
        os.close(from_w)
        pipe = Pipe(to_w, from_r)
        target = pipe.call("Target.createTarget", url="about:blank")["result"]["targetId"]
        session = pipe.call("Target.attachToTarget", targetId=target, flatten=True)["result"]["sessionId"]

        def evaluate(expression):
            reply = pipe.send({"sessionId": session, "method": "Runtime.evaluate",
                               "params": {"expression": expression, "returnByValue": True}})
            return reply["result"]["result"].get("value")

        url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
        evaluate("location.href = %s" % json.dumps(url))
        time.sleep(1)
        limit = float(subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                      "default=nw=1:nk=1", path], capture_output=True, text=True).stdout or 60) / rate
        start = time.time()
        state = {}
        while time.time() - start < 120 + 2 * limit:
            state = evaluate("({...window.report, t: document.getElementById('v').currentTime, "
                             "d: document.getElementById('v').duration, "
                             "w: document.getElementById('v').videoWidth, h: document.getElementById('v').videoHeight, "
                             "frames: document.getElementById('v').getVideoPlaybackQuality().totalVideoFrames, "
                             "dropped: document.getElementById('v').getVideoPlaybackQuality().droppedVideoFrames})") or {}
            if state.get("ended") or state.get("error"):
                break
            time.sleep(0.5)
        state["wall_seconds"] = round(time.time() - start, 1)
        print(json.dumps(state))
        server.shutdown()
        return 0 if state.get("ended") and state.get("played") and not state.get("error") else 1
    finally:
        if browser is not None:
            browser.terminate()
            try:
                browser.wait(timeout=10)
            except subprocess.TimeoutExpired:
                browser.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
