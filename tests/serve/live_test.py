"""The live page served by tormeld-sim --serve, on 127.0.0.1 only.

  live_test.py GROUP --sim PATH     GROUP: mirror (headless chromium) or limits
"""

import argparse
import base64
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import wave

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "browser"))
import cdp  # noqa: E402
import png  # noqa: E402


class Failure(Exception):
    pass


def check(ok, message):
    if not ok:
        raise Failure(message)


def silence(path, seconds):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(22050)
        w.writeframes(b"\0\0" * int(22050 * seconds))


class Sim:
    """tormeld-sim in real time with --serve on a free loopback port."""

    def __init__(self, sim, work, *extra):
        self.proc = subprocess.Popen([sim, "--paced", "--no-mouse", "--serve", "0", *extra], cwd=work,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        line = self.proc.stderr.readline()
        check("live page at http://127.0.0.1:" in line, f"tormeld-sim said {line!r}")
        self.port = int(line.rstrip().rstrip("/").rsplit(":", 1)[1])
        self.url = f"http://127.0.0.1:{self.port}"

    def wait_frame(self, frame, timeout=30):
        """Reads /bars as events until the given frame went past; the frames seen."""
        seen = []
        with socket.create_connection(("127.0.0.1", self.port), timeout=timeout) as s:
            s.sendall(b"GET /bars HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n")
            data = b""
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
                while b"\n\n" in data:
                    event, data = data.split(b"\n\n", 1)
                    for line in event.split(b"\n"):
                        if line.startswith(b"data: "):
                            seen.append(json.loads(line[6:]))
                    if seen and seen[-1]["frame"] >= frame:
                        return seen
        raise Failure(f"frame {frame} never came over /bars (last {seen[-1]['frame'] if seen else None})")

    def close(self):
        self.proc.kill()
        self.proc.wait(timeout=10)
        self.proc.stderr.close()


def shot_rows(path):
    with open(path, "rb") as f:
        return png.read_png(f.read())[2]


def canvas_rows(b):
    url = b.evaluate("document.getElementById('canvas').toDataURL('image/png')")
    return png.read_png(base64.b64decode(url.split(",", 1)[1]))


def differing(a, b):
    return sum(1 for ra, rb in zip(a, b) for pa, pb in zip(ra, rb) if tuple(pa[:3]) != tuple(pb[:3]))


def group_mirror(args, work):
    # Silence: after the title the bars' base rows alternate between two
    # pictures, one each frame, so the shots at frames 100 and 101 are the two
    # the page can show (170 and 171 prove they repeat).
    wav = os.path.join(work, "quiet.wav")
    silence(wav, 60)  # the run outlasts every page below
    sim = Sim(args.sim, work, "--mic", wav, "--frames", "2000", *[a for n in (100, 101, 170, 171)
                                                                  for a in ("--shot", f"{n}:s{n}.png")])
    try:
        b = cdp.Browser(os.path.join(work, "profile"), width=1400, height=1000, microphone=False)
        try:
            sim.wait_frame(100)
            b.navigate(sim.url + "/")
            b.wait_for("window.tormeld.pictures > 0", timeout=15)
            sim.wait_frame(171)
            shots = {n: shot_rows(os.path.join(work, f"s{n}.png")) for n in (100, 101, 170, 171)}
            check(differing(shots[100], shots[170]) == 0 and differing(shots[101], shots[171]) == 0,
                  "the screen does not repeat every other frame in silence: no fixed pictures to compare")
            pictures = (shots[100], shots[101])
            check(b.evaluate("window.tormeld.scale") == 2, "the page did not choose 2x in 1400x1000")
            width, height, rows = canvas_rows(b)
            check((width, height) == (640, 480), f"the canvas is {width}x{height}")
            off = min(differing(rows, p) for p in pictures)
            check(off == 0, f"{off} canvas pixels differ from the nearer of the two shots")

            # Shown at 2x: every screen pixel a 2x2 block of its colour.
            shown = png.read_png(b.screenshot({"x": 60, "y": 20, "width": 1280, "height": 960}))[2]
            strays = min(sum(1 for y in range(0, 960, 7) for x in range(0, 1280, 5)
                             if tuple(shown[y][x][:3]) != tuple(p[y // 2][x // 2][:3])) for p in pictures)
            check(strays == 0, f"{strays} sampled pixels at 2x differ from the shot")
            print("mirror: canvas equals the shot pixel for pixel; 2x shows whole pixels")

            # Overlay over a green page background: colour 0 lets it through.
            b.call("Emulation.setDefaultBackgroundColorOverride", color={"r": 0, "g": 255, "b": 0, "a": 1})
            background = tuple(pictures[0][479][639][:3])  # colour 0 at the bottom-right corner
            for query, top, zero in (("", 0, (0, 255, 0)), ("?crop=graph", 80, (0, 255, 0)),
                                     ("?crop=graph&key=ff00ff", 80, (255, 0, 255))):
                b.navigate(sim.url + "/overlay" + query + ("&" if query else "?") + "scale=1")
                b.wait_for("window.tormeld.pictures > 0", timeout=15)
                shown = png.read_png(b.screenshot({"x": 0, "y": 0, "width": 640, "height": 480 - top}))[2]

                def wrong(picture):
                    n = 0
                    for y in range(0, 480 - top):
                        for x in range(0, 640, 3):
                            want = tuple(picture[y + top][x][:3])
                            if want == background:
                                want = zero
                            n += tuple(shown[y][x][:3]) != want
                    return n

                strays = min(wrong(p) for p in pictures)
                check(strays == 0, f"/overlay{query}: {strays} pixels wrong over the green background")
                check(b.evaluate("document.documentElement.scrollHeight <= innerHeight"), "the overlay scrolls")
                print(f"/overlay{query or ''}: colour 0 shows {zero}, rows from {top}")
        finally:
            b.close()
    finally:
        sim.close()


def http(port, request, timeout=5):
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        try:
            s.sendall(request)
        except (BrokenPipeError, ConnectionResetError):
            pass
        try:
            return s.recv(4096)
        except ConnectionResetError:
            return b""


def websocket(port, path="/live", origin=None):
    s = socket.create_connection(("127.0.0.1", port), timeout=5)
    extra = f"Origin: {origin}\r\n" if origin else ""
    s.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               f"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n{extra}\r\n").encode())
    reply = b""
    while b"\r\n\r\n" not in reply:
        chunk = s.recv(4096)
        if not chunk:
            break
        reply += chunk
    return s, reply


def group_limits(args, work):
    wav = os.path.join(work, "quiet.wav")
    silence(wav, 30)
    open(os.path.join(work, "bars.json"), "w").close()  # a file, not the FIFO a paced run makes
    sim = Sim(args.sim, work, "--mic", wav, "--frames", "300", "--bars-out", "json:" + os.path.join(work, "bars.json"))
    try:
        sim.wait_frame(1)
        # Bad requests get an answer and change nothing.
        for name, request, want in (
                ("traversal", b"GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", b" 404"),
                ("encoded traversal", b"GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", b" 404"),
                ("not a site file", b"GET /live.html HTTP/1.1\r\nHost: x\r\n\r\n", b" 404"),
                ("1 MB header", b"GET / HTTP/1.1\r\nX: " + b"a" * (1 << 20) + b"\r\n\r\n", None)):
            reply = http(sim.port, request)
            check(b"root:" not in reply, f"{name}: a file outside the site was served")
            if want:
                check(reply.split(b"\r\n", 1)[0].endswith(want) or want in reply.split(b"\r\n", 1)[0],
                      f"{name}: answered {reply[:40]!r}")
            else:
                check(not reply.startswith(b"HTTP/1.1 200"), f"{name}: answered {reply[:40]!r}")
        # Another origin may not read the picture.
        s, reply = websocket(sim.port, origin="http://evil.example")
        s.close()
        check(b" 101 " not in reply.split(b"\r\n", 1)[0], f"a page of another origin got the picture: {reply[:40]!r}")
        # Sixteen clients, then the seventeenth is refused with 503 (the events
        # reader above leaves at the next frame it cannot write).
        time.sleep(0.5)
        clients = []
        for _ in range(16):
            s, reply = websocket(sim.port)
            check(reply.startswith(b"HTTP/1.1 101"), f"client {len(clients) + 1} answered {reply[:40]!r}")
            clients.append(s)
        s, reply = websocket(sim.port)
        s.close()
        check(reply.startswith(b"HTTP/1.1 503"), f"the 17th client answered {reply[:40]!r}")
        for c in clients:
            c.close()
        time.sleep(1)
        s, reply = websocket(sim.port)
        s.close()
        check(reply.startswith(b"HTTP/1.1 101"), f"after the 16 left a client answered {reply[:40]!r}")
        print("limits: traversal and 1 MB header refused, other origin refused, 16 clients then 503")
        # The events agree with --bars-out json frame by frame.
        first = sim.wait_frame(1)[-1]["frame"]
        events = sim.wait_frame(first + 40)
        sim.proc.wait(timeout=30)  # the file is whole once the run ends
        with open(os.path.join(work, "bars.json")) as f:
            written = {j["frame"]: j for j in map(json.loads, f)}
        numbers = [e["frame"] for e in events]
        check(numbers == list(range(numbers[0], numbers[0] + len(numbers))), "the events skipped frames")
        for e in events:
            check(written.get(e["frame"]) == e, f"frame {e['frame']} differs from --bars-out json: {e} vs {written.get(e['frame'])}")
        print(f"/bars: {len(events)} events equal --bars-out json")
    finally:
        sim.close()


GROUPS = {"mirror": group_mirror, "limits": group_limits}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("group", choices=sorted(GROUPS))
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()
    if args.group == "mirror" and cdp.find_chromium() is None:
        print("SKIP: chromium is not installed")
        return cdp.SKIP
    with tempfile.TemporaryDirectory(prefix="tormeld-live-") as work:
        try:
            GROUPS[args.group](args, work)
        except (Failure, cdp.Timeout) as e:
            print(f"FAIL: {e}")
            return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
