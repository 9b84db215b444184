#!/usr/bin/env python3
"""From a picture's present to the live page's canvas, on loopback: each
picture carries its present time (CLOCK_REALTIME); the page keeps the time
from it to the end of its putImageData. Reports, asserts nothing.

    bench/live_latency.py [--sim build/tormeld-sim] [--seconds 20] [--scale 1]"""

import argparse
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "browser"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "serve"))
import cdp  # noqa: E402
from live_test import Sim  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", default="build/tormeld-sim")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--scale", type=int, default=1, help="the page's ?scale on /overlay; 0 for / at 2x")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="tormeld-latency-") as work:
        # A sweep changes the bars every frame: every picture carries rows.
        sim = Sim(os.path.abspath(args.sim), work, "--mic", "sweep:50:9000:30", "--frames", "100000")
        try:
            b = cdp.Browser(os.path.join(work, "profile"), width=1400, height=1000, microphone=False)
            try:
                page = "/" if args.scale == 0 else f"/overlay?scale={args.scale}"
                b.navigate(sim.url + page)
                b.wait_for("window.tormeld.pictures > 0", timeout=15)
                time.sleep(6)  # past the title
                b.evaluate("window.tormeld.latencies.length = 0, 0")
                start = b.evaluate("window.tormeld.pictures")
                time.sleep(args.seconds)
                latencies = b.evaluate("window.tormeld.latencies")
                pictures = b.evaluate("window.tormeld.pictures") - start
            finally:
                b.close()
        finally:
            sim.close()
    latencies.sort()
    p95 = latencies[int(0.95 * (len(latencies) - 1))]
    print(f"{page}: {pictures} pictures in {args.seconds:.0f} s ({pictures / args.seconds:.1f} a second); "
          f"present to canvas: median {statistics.median(latencies):.2f} ms, 95th {p95:.2f} ms, "
          f"worst {latencies[-1]:.2f} ms, best {latencies[0]:.2f} ms (last {len(latencies)})")


if __name__ == "__main__":
    main()
