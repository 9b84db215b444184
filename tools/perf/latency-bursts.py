#!/usr/bin/env python3
"""Bursts for tools/perf/latency.

  latency-bursts.py play BURSTS SPACING_S BURST_MS OUT
      plays silence with a 1000 Hz burst every SPACING_S seconds into the
      default sink (22050 Hz mono, through libpulse-simple) and writes, for
      each burst, the CLOCK_MONOTONIC time in ns at which the server plays
      its first sample (from the stream's latency after each write) to OUT.
  latency-bursts.py listen BURSTS OUT
      records the default source in 5 ms pieces and writes, for each of the
      first BURSTS bursts, the CLOCK_MONOTONIC time in ns at which its first
      sample reached the server's clients (the piece's arrival less the
      samples after it), then ends.
  latency-bursts.py read OUT NAME=FIFO...
      timestamps every line of each FIFO on arrival (CLOCK_MONOTONIC ns) and
      writes "NAME NS LOUDEST" lines to OUT, LOUDEST the largest value in the
      line as a share of its maximum, until every FIFO is closed.
  latency-bursts.py report BURSTS_FILE LINES_FILE NAME...
      for each burst, the first line of each NAME whose loudest value rose
      above a tenth, and prints a Markdown table of the delays.
"""
import ctypes
import json
import math
import os
import select
import struct
import sys
import time

RATE = 22050


def now_ns():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC)


class SampleSpec(ctypes.Structure):
    _fields_ = [("format", ctypes.c_int), ("rate", ctypes.c_uint32), ("channels", ctypes.c_uint8)]


class BufferAttr(ctypes.Structure):
    _fields_ = [(n, ctypes.c_uint32) for n in ("maxlength", "tlength", "prebuf", "minreq", "fragsize")]


def play(bursts, spacing, burst_ms, out):
    simple = ctypes.CDLL("libpulse-simple.so.0")
    simple.pa_simple_new.restype = ctypes.c_void_p
    simple.pa_simple_get_latency.restype = ctypes.c_uint64
    simple.pa_simple_get_latency.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
    simple.pa_simple_drain.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
    simple.pa_simple_free.argtypes = [ctypes.c_void_p]
    simple.pa_simple_write.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(ctypes.c_int)]
    spec = SampleSpec(3, RATE, 1)  # PA_SAMPLE_S16LE
    none = 0xFFFFFFFF
    attr = BufferAttr(none, 2 * 441, none, 2 * 110, none)  # about 20 ms ahead
    error = ctypes.c_int(0)
    s = simple.pa_simple_new(None, b"latency-bursts", 1, None, b"bursts", ctypes.byref(spec), None,
                             ctypes.byref(attr), ctypes.byref(error))
    if not s:
        sys.exit("latency-bursts: cannot play (error %d)" % error.value)
    chunk = 110  # 5 ms a write
    lead = int(RATE * 1.0)  # a second of silence first
    every = int(RATE * spacing)
    length = int(RATE * burst_ms / 1000)
    starts = [lead + k * every for k in range(bursts)]
    total = starts[-1] + every
    written = 0
    times = []
    with open(out, "w") as f:
        while written < total:
            samples = []
            for i in range(written, written + chunk):
                k = min((i - lead) // every, bursts - 1) if i >= lead else -1
                phase = i - starts[k] if k >= 0 else -1
                v = int(16383 * math.sin(2 * math.pi * 1000 * phase / RATE)) if 0 <= phase < length else 0
                samples.append(v)
            data = struct.pack("<%dh" % chunk, *samples)
            if simple.pa_simple_write(s, data, len(data), ctypes.byref(error)) < 0:
                sys.exit("latency-bursts: write failed (error %d)" % error.value)
            written += chunk
            latency = simple.pa_simple_get_latency(s, ctypes.byref(error))
            t = now_ns()
            for k, start in enumerate(starts):
                if len(times) == k and written - chunk <= start < written:
                    # The last sample written plays latency from now.
                    times.append(t + latency * 1000 - (written - start) * 1000000000 // RATE)
                    f.write("%d %d\n" % (k, times[-1]))
                    f.flush()
    simple.pa_simple_drain(s, ctypes.byref(error))
    simple.pa_simple_free(s)


def listen(bursts, out):
    simple = ctypes.CDLL("libpulse-simple.so.0")
    simple.pa_simple_new.restype = ctypes.c_void_p
    simple.pa_simple_read.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(ctypes.c_int)]
    simple.pa_simple_free.argtypes = [ctypes.c_void_p]
    spec = SampleSpec(3, RATE, 1)
    none = 0xFFFFFFFF
    piece = 110
    attr = BufferAttr(none, none, none, none, 2 * piece)
    error = ctypes.c_int(0)
    s = simple.pa_simple_new(None, b"latency-bursts", 2, None, b"listen", ctypes.byref(spec), None,
                             ctypes.byref(attr), ctypes.byref(error))
    if not s:
        sys.exit("latency-bursts: cannot record (error %d)" % error.value)
    buf = ctypes.create_string_buffer(2 * piece)
    quiet = 0  # samples of silence in a row
    found = 0
    with open(out, "w") as f:
        while found < bursts:
            if simple.pa_simple_read(s, buf, 2 * piece, ctypes.byref(error)) < 0:
                sys.exit("latency-bursts: read failed (error %d)" % error.value)
            t = now_ns()
            for i, v in enumerate(struct.unpack("<%dh" % piece, buf.raw)):
                if abs(v) < 500:
                    quiet += 1
                    continue
                if quiet >= RATE // 2:
                    f.write("%d %d\n" % (found, t - (piece - i) * 1000000000 // RATE))
                    f.flush()
                    found += 1
                quiet = 0
    simple.pa_simple_free(s)


def loudest(line):
    line = line.strip()
    if line.startswith("{"):
        frame = json.loads(line)
        return max(frame["bars"]) / frame["max"]
    values = [int(v) for v in line.split(";") if v.strip()]
    return max(values) / 1000 if values else 0.0


def read(out, pairs):
    files = {}
    for pair in pairs:
        name, path = pair.split("=", 1)
        files[os.open(path, os.O_RDONLY | os.O_NONBLOCK)] = [name, b""]
    with open(out, "w") as f:
        while files:
            ready, _, _ = select.select(list(files), [], [], 1.0)
            t = now_ns()
            for fd in ready:
                chunk = os.read(fd, 65536)
                if not chunk:
                    os.close(fd)
                    del files[fd]
                    continue
                name, rest = files[fd]
                rest += chunk
                *lines, rest = rest.split(b"\n")
                files[fd][1] = rest
                for line in lines:
                    try:
                        f.write("%s %d %.4f\n" % (name, t, loudest(line.decode())))
                    except (ValueError, KeyError):
                        pass
            f.flush()


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, max(0, math.ceil(p * len(values)) - 1))]


def report(bursts_file, lines_file, names):
    bursts = [int(l.split()[1]) for l in open(bursts_file) if l.strip()]
    lines = {n: [] for n in names}
    for l in open(lines_file):
        name, t, v = l.split()
        if name in lines:
            lines[name].append((int(t), float(v)))
    spacing = (bursts[-1] - bursts[0]) / max(1, len(bursts) - 1) if len(bursts) > 1 else 1e9
    print("| Program | bursts seen | median | 95th percentile | least | most |")
    print("|---|---|---|---|---|---|")
    for name in names:
        delays = []
        for b in bursts:
            # Risen: above a tenth, the line before it below (the bars fell between bursts).
            seq = [(t, v) for t, v in lines[name] if b - 0.3 * spacing <= t < b + 0.6 * spacing]
            before = [v for t, v in seq if t < b - 0.1 * spacing]
            if before and max(before) >= 0.1:
                continue
            risen = [t for t, v in seq if t >= b - 0.1 * spacing and v >= 0.1]
            if risen:
                delays.append((risen[0] - b) / 1e6)
        if not delays:
            print("| %s | 0 of %d | | | | |" % (name, len(bursts)))
            continue
        print("| %s | %d of %d | %.1f ms | %.1f ms | %.1f ms | %.1f ms |" % (
            name, len(delays), len(bursts), percentile(delays, 0.5), percentile(delays, 0.95),
            min(delays), max(delays)))


if __name__ == "__main__":
    cmd = sys.argv[1] if len(sys.argv) > 1 else ""
    if cmd == "play" and len(sys.argv) == 6:
        play(int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), sys.argv[5])
    elif cmd == "listen" and len(sys.argv) == 4:
        listen(int(sys.argv[2]), sys.argv[3])
    elif cmd == "read" and len(sys.argv) >= 4:
        read(sys.argv[2], sys.argv[3:])
    elif cmd == "report" and len(sys.argv) >= 5:
        report(sys.argv[2], sys.argv[3], sys.argv[4:])
    else:
        sys.exit(__doc__)
