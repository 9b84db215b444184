"""The live page served by tormeld-sim --serve, on 127.0.0.1 only.

  live_test.py GROUP --sim PATH
      GROUP: mirror, control (headless chromium), limits, refused, catchup or flood
"""

import argparse
import base64
import json
import os
import queue
import socket
import struct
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

    def __init__(self, sim, work, *extra, mouse=False, trace=False):
        # With trace, the trace comes on standard output a line at a time and
        # self.frames holds (monotonic time it came, frame) for each.
        self.proc = subprocess.Popen([sim, "--paced", *([] if mouse else ["--no-mouse"]), "--serve", "0",
                                      *(["--trace", "-"] if trace else []), *extra], cwd=work,
                                     stdout=subprocess.PIPE if trace else subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True)
        line = self.proc.stderr.readline()
        check("live page at http://127.0.0.1:" in line, f"tormeld-sim said {line!r}")
        self.port = int(line.rstrip().rstrip("/").rsplit(":", 1)[1])
        self.url = f"http://127.0.0.1:{self.port}"
        self.frames = []
        self.trace = []
        self._trace_lock = threading.Condition()
        if trace:
            threading.Thread(target=self._read_trace, daemon=True).start()

    def _read_trace(self):
        for line in self.proc.stdout:
            if line.startswith('{"frame"'):
                frame = json.loads(line)
                with self._trace_lock:
                    self.trace.append(frame)
                    self.frames.append((time.monotonic(), frame["frame"]))
                    self._trace_lock.notify_all()

    def traced(self, frame, timeout=30):
        """The trace line of the given frame, once it is written."""
        deadline = time.monotonic() + timeout
        with self._trace_lock:
            while not self.trace or self.trace[-1]["frame"] < frame:
                left = deadline - time.monotonic()
                check(left > 0 and self.proc.poll() is None,
                      f"frame {frame} never came in the trace (last {self.trace[-1]['frame'] if self.trace else None})")
                self._trace_lock.wait(min(left, 0.5))
            return next(t for t in self.trace if t["frame"] == frame)

    def status(self):
        """VmRSS and VmHWM in kB."""
        with open(f"/proc/{self.proc.pid}/status") as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
        return int(fields["VmRSS"].split()[0]), int(fields["VmHWM"].split()[0])

    def quarantine_kb(self):
        """What AddressSanitizer may hold of freed memory in this process, in kB (0 without it)."""
        with open(f"/proc/{self.proc.pid}/maps") as f:
            if "libasan" not in f.read():
                return 0
        options = dict(o.split("=", 1) for o in os.environ.get("ASAN_OPTIONS", "").split(":") if "=" in o)
        return int(options.get("quarantine_size_mb", 256)) * 1024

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
        if self.proc.stdout:
            self.proc.stdout.close()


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


class Ws:
    """A WebSocket client on plain sockets: the handshake, whole frames in and
    masked text frames out. rcvbuf makes the kernel keep little for it, so
    that a client that stops reading soon holds up the server's writes."""

    def __init__(self, port, path="/live", origin=None, host=None, rcvbuf=None):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if rcvbuf:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
        self.sock.settimeout(5)
        self.sock.connect(("127.0.0.1", port))
        extra = f"Origin: {origin}\r\n" if origin else ""
        self.sock.sendall((f"GET {path} HTTP/1.1\r\nHost: {host or f'127.0.0.1:{port}'}\r\n"
                           "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                           f"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n{extra}\r\n")
                          .encode())
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self.sock.recv(4096)
            if not chunk:
                break
            data += chunk
        self.reply, _, self.buffer = data.partition(b"\r\n\r\n")
        self.status = self.reply.split(b"\r\n", 1)[0]

    def _take(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise Failure("the server closed the socket")
            self.buffer += chunk
        out, self.buffer = self.buffer[:n], self.buffer[n:]
        return out

    def message(self):
        """(opcode, payload) of the next data frame; pings are answered."""
        while True:
            b0, b1 = self._take(2)
            n = b1 & 127
            if n == 126:
                n = struct.unpack(">H", self._take(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._take(8))[0]
            payload = self._take(n)
            opcode = b0 & 15
            if opcode == 9:
                self.send(payload, opcode=10)
            elif opcode in (1, 2):
                return opcode, payload
            elif opcode == 8:
                raise Failure("the server closed the WebSocket")

    def send(self, payload, opcode=1, length=None, fin=True):
        if isinstance(payload, str):
            payload = payload.encode()
        n = len(payload) if length is None else length
        head = bytes([(0x80 if fin else 0) | opcode])
        if n < 126:
            head += bytes([0x80 | n])
        elif n < 65536:
            head += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", n)
        mask = os.urandom(4)
        self.sock.sendall(head + mask + bytes(c ^ mask[i % 4] for i, c in enumerate(payload)))

    def close(self):
        self.sock.close()


class Picture:
    """The screen as the picture messages build it."""

    def __init__(self):
        self.indices = bytearray(640 * 480)
        self.colours = [(0, 0, 0)] * 16
        self.number = 0

    def apply(self, m):
        self.number, first, end = struct.unpack_from("<IHH", m)
        self.colours = [tuple(m[8 + 3 * i:11 + 3 * i]) for i in range(16)]
        at = 64
        for y in range(first, end):
            row = m[at:at + 320]
            at += 320
            line = bytearray(640)
            line[0::2] = bytes(b & 15 for b in row)
            line[1::2] = bytes(b >> 4 for b in row)
            self.indices[y * 640:(y + 1) * 640] = line
        return first, end

    def rows(self):
        return [[self.colours[i] for i in self.indices[y * 640:(y + 1) * 640]] for y in range(480)]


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


def noise_then_silence(path, noise_s, seconds):
    import random
    rng = random.Random(7)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(22050)
        loud = int(22050 * noise_s)
        w.writeframes(struct.pack(f"<{loud}h", *(rng.randint(-20000, 20000) for _ in range(loud))))
        w.writeframes(b"\0\0" * int(22050 * (seconds - noise_s)))


SETTINGS = ("Graph type: 1\nScale: 1\nAuxvol: 100\nMicvol: 100\nWindow: 1\nBarcolor: 0\nPeekcolor: 9\n"
            "Gridcolor: 1\nLabel color: 9\nDisco lights ON/OFF: 0\nFlash type: 0\nGrid depth: 10\nGrid type: 1\n"
            "Spectrum range: 1\n")


def with_settings(work):
    """A settings file, so that the run starts without a key wait (which a
    page could answer once control is on)."""
    with open(os.path.join(work, "TORMELD.INI"), "w") as f:
        f.write(SETTINGS)


def unchanged(sim, first, last, fields=("ys", "mode", "menu", "help")):
    a = sim.traced(first)
    for n in range(first, last + 1):
        t = sim.traced(n)
        if any(t[k] != a[k] for k in fields):
            return f"frame {n}: {({k: t[k] for k in fields})} after {({k: a[k] for k in fields})} at frame {first}"
    return None


def group_refused(args, work):
    wav = os.path.join(work, "quiet.wav")
    silence(wav, 60)
    with_settings(work)
    sim = Sim(args.sim, work, "--mic", wav, "--frames", "900", "--serve-control", mouse=True, trace=True)
    try:
        sim.traced(20)
        own = Ws(sim.port)
        check(own.status.startswith(b"HTTP/1.1 101"), f"the server's own client answered {own.status!r}")
        check(own.message() == (1, b"control"), "the page was not told that it may send input")
        start = sim.trace[-1]["frame"]
        host = f"127.0.0.1:{sim.port}"
        # Another origin, and a name that a site could point at this machine.
        for name, origin, as_host in (("another origin", "http://evil.example", None),
                                      ("another port", f"http://127.0.0.1:{sim.port + 1}", None),
                                      ("a page's own name", f"http://evil.example:{sim.port}", f"evil.example:{sim.port}")):
            ws = Ws(sim.port, origin=origin, host=as_host)
            check(ws.status.startswith(b"HTTP/1.1 403"), f"{name}: the picture socket answered {ws.status!r}")
            for m in ("key - ArrowDown", "down 50 69 0", "up 50 69 0"):
                try:
                    ws.send(m)
                except OSError:
                    pass
            ws.close()
        # What no page may use for input: the bars socket (any origin), binary
        # and fragmented messages, unknown and malformed ones, one over the
        # size limit.
        bars = Ws(sim.port, path="/bars", origin="http://evil.example")
        check(bars.status.startswith(b"HTTP/1.1 101"), f"/bars answered {bars.status!r}")
        for m in ("key - ArrowDown", "down 50 69 0", "up 50 69 0"):
            bars.send(m)
        own.send("key - ArrowDown", opcode=2)
        own.send("key - ArrowDown", fin=False)  # a message in two frames
        own.send("", opcode=0)
        own.send("move 1 2", fin=False)
        own.send("3", opcode=0)
        for m in ("key - ArrowDown ", "key ArrowUp", "KEY - ArrowUp", "press 50 69", "down 50 69", "down 640 69 0",
                  "key - ArrowDown" + " " * 80, "key - " + "x" * 30):
            own.send(m)
        sim.traced(start + 80)
        what = unchanged(sim, start, start + 80)
        check(what is None, f"input that should be ignored changed the program: {what}")
        before = sim.trace[-1]
        own.send("key - ArrowDown")
        after = sim.traced(before["frame"] + 20)
        check(after["ys"] != before["ys"], "the server's own page could not press Down either: the test shows nothing")
        print(f"refused: other origins and names get 403; the bars socket, binary, fragmented, malformed and long messages change "
              f"nothing; the own page's Down changes the step from {before['ys']} to {after['ys']}")
        bars.close()
        own.close()
    finally:
        sim.close()


def group_control(args, work):
    # The same input twice: from a script, and from the page's keys and mouse
    # with --serve-control. In silence the pictures settle, so the two runs
    # must show the same frames once the input is in.
    wav = os.path.join(work, "quiet.wav")
    silence(wav, 60)
    ref = os.path.join(work, "ref")
    os.mkdir(ref)
    for folder in (work, ref):
        with_settings(folder)
    with open(os.path.join(ref, "input.txt"), "w") as f:
        f.write("f60 key Down\nf120 click left 50 69\n")
    subprocess.run([args.sim, "--mic", wav, "--frames", "320", "--script", "input.txt", "--trace", "trace.jsonl",
                    "--shot", "300:s300.png", "--shot", "301:s301.png"], cwd=ref, check=True,
                   stdout=subprocess.DEVNULL, timeout=60)
    with open(os.path.join(ref, "trace.jsonl")) as f:
        want = {t["frame"]: t for t in map(json.loads, f)}
    check(want[300]["ys"] != want[1]["ys"] and want[300]["mode"] != want[1]["mode"],
          "the script's key and click changed nothing: the test shows nothing")

    sim = Sim(args.sim, work, "--mic", wav, "--frames", "2000", "--serve-control", "--shot", "300:s300.png",
              "--shot", "301:s301.png", mouse=True, trace=True)
    try:
        b = cdp.Browser(os.path.join(work, "profile"), width=1400, height=1000, microphone=False)
        try:
            b.navigate(sim.url + "/")
            b.wait_for("window.tormeld.control && window.tormeld.pictures > 0", timeout=15)
            check(sim.traced(1)["ys"] == want[1]["ys"], "the runs start differently")
            sim.traced(60)
            b.key("ArrowDown", key_code=40)
            deadline = time.monotonic() + 10
            while sim.trace[-1]["ys"] == want[1]["ys"]:
                check(time.monotonic() < deadline, "the page's Down never reached the program")
                time.sleep(0.05)
            sim.traced(120)
            # The click at screen pixel (50, 69) in the middle of its 2x2 block.
            rect = b.evaluate("(r => [r.left, r.top, r.width, r.height])"
                              "(document.getElementById('canvas').getBoundingClientRect())")
            x = rect[0] + (50 + 0.5) * rect[2] / 640
            y = rect[1] + (69 + 0.5) * rect[3] / 480
            b.click(x, y)
            deadline = time.monotonic() + 10
            while sim.trace[-1]["mode"] == want[1]["mode"]:
                check(time.monotonic() < deadline, "the page's click never reached the program")
                time.sleep(0.05)
            got_at = sim.trace[-1]["frame"]
            check(got_at < 300, f"the click came at frame {got_at}, too late for the shots")
            sim.traced(301)
            for n in range(got_at + 1, 302):
                t = sim.traced(n)
                for k in ("ys", "mode", "menu", "help", "bars", "bg"):
                    check(t[k] == want[n][k], f"frame {n}: {k} is {t[k]}, the script's run has {want[n][k]}")
            for n in (300, 301):
                off = differing(shot_rows(os.path.join(work, f"s{n}.png")), shot_rows(os.path.join(ref, f"s{n}.png")))
                check(off == 0, f"frame {n}: {off} pixels differ from the script's run")
            print(f"control: the page's Down and click at (50, 69) at 2x give the trace and shots of the same "
                  f"script input (step {want[300]['ys']}, mode {want[300]['mode']})")
        finally:
            b.close()
    finally:
        sim.close()


def read_until_frame(sim, ws, picture, frame):
    """Applies the pictures ws receives until the trace passed the frame; the
    (number, first, end) of each."""
    got = []
    while not sim.trace or sim.trace[-1]["frame"] < frame:
        opcode, m = ws.message()
        if opcode == 2:
            got.append((struct.unpack_from("<I", m)[0], *picture.apply(m)))
    return got


def group_catchup(args, work):
    # Noise makes every picture change many rows, so a client that stops
    # reading soon holds up the server's writes; silence after it gives two
    # pictures that repeat, to compare with the shots.
    wav = os.path.join(work, "noise.wav")
    noise_then_silence(wav, 12, 40)
    sim = Sim(args.sim, work, "--mic", wav, "--frames", "760",
              *[a for n in (660, 661, 730, 731) for a in ("--shot", f"{n}:s{n}.png")], trace=True)
    try:
        sim.traced(40)
        ws = Ws(sim.port, rcvbuf=4096)
        check(ws.status.startswith(b"HTTP/1.1 101"), f"the client answered {ws.status!r}")
        picture = Picture()
        before = read_until_frame(sim, ws, picture, 60)
        check(before and (before[0][1], before[0][2]) == (0, 480), "the first picture was not whole")
        paused_at = sim.trace[-1]["frame"]
        time.sleep(5)
        after = read_until_frame(sim, ws, picture, 400)
        numbers = [n for n, _, _ in before + after]
        jumps = [i for i in range(1, len(numbers)) if numbers[i] > numbers[i - 1] + 1]
        check(jumps, f"the client paused at frame {paused_at} for 5 s missed no picture: the test shows nothing")
        for i in jumps:
            check((before + after)[i][1:] == (0, 480),
                  f"after skipping from picture {numbers[i - 1]} to {numbers[i]} the client got rows "
                  f"{(before + after)[i][1:]}, not the whole picture")
        check(numbers == sorted(set(numbers)), "pictures came out of order or twice")
        read_until_frame(sim, ws, picture, 731)
        shots = {n: shot_rows(os.path.join(work, f"s{n}.png")) for n in (660, 661, 730, 731)}
        check(differing(shots[660], shots[730]) == 0 and differing(shots[661], shots[731]) == 0,
              "the screen does not repeat every other frame in silence")
        off = min(differing(picture.rows(), shots[n]) for n in (660, 661))
        check(off == 0, f"after catching up the client's picture differs from the shot in {off} pixels")
        print(f"catchup: paused 5 s at frame {paused_at}, skipped {len(jumps)} time(s), each time a whole "
              f"picture; then equal to the shot")
        ws.close()
    finally:
        sim.close()


FRAME_S = 512 / 22050


def lags(sim, first, last):
    """How late each frame's trace line came, in frames, against the earliest
    of the frames from first to last: 0 for a loop that kept its pace."""
    with sim._trace_lock:
        pairs = [(arrived, t["t_ms"] / 1000) for (arrived, _), t in zip(sim.frames, sim.trace)
                 if first <= t["frame"] <= last]
    late = [arrived - virtual for arrived, virtual in pairs]
    return [(x - min(late)) / FRAME_S for x in late]


def group_flood(args, work):
    wav = os.path.join(work, "quiet.wav")
    silence(wav, 60)
    sim = Sim(args.sim, work, "--mic", wav, "--frames", "1400", trace=True)
    held = []
    try:
        sim.traced(40)
        base_first = sim.trace[-1]["frame"]
        sim.traced(base_first + 130)  # 3 s of frames before the flood
        rss0, hwm0 = sim.status()
        flood_first = sim.trace[-1]["frame"] + 1
        started = time.monotonic()
        # 1000 connections: silent ones (connected, nothing sent), slow ones
        # (half a request header), streaming ones that never read, and
        # upgrades beyond the limit.
        # The kernel completes as many as the server's listen queue holds; the
        # rest stay half-open (their SYN unanswered) until the flood ends.
        requests = [b"", b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ",
                    b"GET /live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
                    b"GET /bars HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n"]
        for i in range(1000):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", sim.port))
            held.append((s, requests[i % 4]))
        sent = 0
        for s, request in held:
            try:
                if request:
                    s.send(request)
                sent += 1
            except OSError:
                pass
        held = [s for s, _ in held]
        opened = time.monotonic() - started
        time.sleep(7)  # past the server's 5 s timeouts
        flood_last = sim.trace[-1]["frame"]
        rss1, hwm1 = sim.status()
        for s in held:
            s.close()
        held = []
        # The server serves again once the flood is gone.
        gone = time.monotonic()
        deadline = time.monotonic() + 20
        while True:
            try:
                ws = Ws(sim.port)
            except OSError as e:
                check(time.monotonic() < deadline, f"20 s after the flood a client still got {e}")
                continue
            ok = ws.status.startswith(b"HTTP/1.1 101")
            if ok:
                opcode, m = ws.message()
                check(opcode == 2 and struct.unpack_from("<HH", m, 4) == (0, 480), "the first picture was not whole")
            ws.close()
            if ok:
                back = time.monotonic() - gone
                break
            check(time.monotonic() < deadline, f"20 s after the flood a client still got {ws.status!r}")
            time.sleep(0.5)
        base = lags(sim, base_first, flood_first - 1)
        flood = lags(sim, base_first, flood_last)
        worst = max(flood[len(base):])
        with sim._trace_lock:
            times = {f: t for t, f in sim.frames}
        fps = (flood_last - flood_first) / (times[flood_last] - times[flood_first])
        base_fps = (flood_first - 1 - base_first) / (times[flood_first - 1] - times[base_first])
        print(f"flood: 1000 connections ({sent} of them connected at once) in {opened:.2f} s; frames a second {base_fps:.1f} before, {fps:.1f} "
              f"during; the trace at most {max(base):.1f} frames late before, {worst:.1f} during")
        print(f"flood: a new client was served {back:.1f} s after the flood ended")
        print(f"flood: VmRSS {rss0} -> {rss1} kB, VmHWM {hwm0} -> {hwm1} kB")
        # Generous bounds: a stall of 20 frames is half a second; 16 MB is
        # far more than the connections' own buffers. Under AddressSanitizer
        # freed buffers wait in its quarantine before reuse, so that comes on top.
        check(worst <= max(base) + 20, f"the frame loop fell {worst:.1f} frames behind its pace during the flood")
        allowed = 16384 + sim.quarantine_kb()
        check(rss1 - rss0 <= allowed and hwm1 - hwm0 <= allowed,
              f"the server's memory grew from {rss0} to {rss1} kB (high-water {hwm0} to {hwm1})")
    finally:
        for s in held:
            s.close()
        sim.close()


GROUPS = {"mirror": group_mirror, "limits": group_limits, "catchup": group_catchup, "flood": group_flood,
          "refused": group_refused, "control": group_control}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("group", choices=sorted(GROUPS))
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()
    if args.group in ("mirror", "control") and cdp.find_chromium() is None:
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
