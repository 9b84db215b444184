#!/usr/bin/env python3
"""Figures of the browser build in headless chromium: file sizes, frames per
second, the page's main-thread busy share over a span, and the time from the
click to the first picture and to the first processed frame.

    bench/browser_figures.py [--site build-web/site] [--seconds 20] [--size WxH]
                             [--file] [--fullscreen]

The sound is a 1000 Hz fake microphone, or with --file the same tone as a
WAV file played as the Aux input through the page's file input (the
microphone not asked for). --fullscreen enters fullscreen (Z) before the
measured span. The settings file is written by a first run, so that the
measured run starts as a returning visitor's does (title picture, then
frames)."""

import argparse
import gzip
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "browser"))
import cdp  # noqa: E402
from tormeld_page import Run  # noqa: E402


def metrics(b):
    return {m["name"]: m["value"] for m in b.call("Performance.getMetrics")["metrics"]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", default="build-web/site")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--size", default="1000x700", help="the page's size, WIDTHxHEIGHT")
    parser.add_argument("--file", action="store_true", help="a file as the Aux input instead of the microphone")
    parser.add_argument("--fullscreen", action="store_true", help="fullscreen (Z) during the measured span")
    args = parser.parse_args()
    for name in ("tormeld.js", "tormeld.wasm", "tormeld.data"):
        with open(os.path.join(args.site, name), "rb") as f:
            data = f.read()
        print(f"{name}: {len(data)} bytes, {len(gzip.compress(data, 9))} gzipped")
    with tempfile.TemporaryDirectory() as work:
        wav = os.path.join(work, "tone.wav")
        length = str(int(args.seconds + 30)) if args.file else "10"
        subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", "-b", "16", wav, "synth", length, "sine", "1000",
                        "vol", "0.5"], check=True)
        site = cdp.Site(args.site)
        width, height = (int(v) for v in args.size.split("x"))
        b = cdp.Browser(os.path.join(work, "profile"), wav=None if args.file else wav, width=width, height=height,
                        microphone=not args.file, accept_prompts=not args.file)
        try:
            run = Run(b, site)
            run.open_page()
            run.start()  # a first run writes the settings file
            b.key("Escape", key_code=27)
            b.wait_for("window.tormeld.state === 'ended'", timeout=30)
            b.navigate(site.url)
            b.call("Performance.enable", timeMode="threadTicks")
            if args.file:
                run.set_aux_file(wav)
            else:
                b.click(20, 20)
            b.wait_for("window.tormeld.frame > 0", timeout=30)
            if args.file:
                print("Aux:", b.evaluate("JSON.stringify(window.tormeld.aux)"), "microphone:", run.value("microphone"))
            if args.fullscreen:
                b.key("z", code="KeyZ", key_code=90, text="z")
                b.wait_for("document.fullscreenElement !== null", timeout=10)
                print("fullscreen: canvas", b.evaluate("(() => { const c = document.getElementById('canvas');"
                                                        " return `${c.width} x ${c.height}`; })()"))
            t = b.evaluate("[window.tormeld.start_ms, window.tormeld.first_present_ms, window.tormeld.first_frame_ms]")
            print(f"click to the first picture (title): {t[1] - t[0]:.0f} ms")
            print(f"click to the first processed frame (after the 3 s title): {t[2] - t[0]:.0f} ms")
            time.sleep(2)
            page = "[window.tormeld.frame, window.tormeld.presents, window.tormeld.program_ms, window.tormeld.draw_ms]"
            m0, (f0, p0, c0, d0) = metrics(b), b.evaluate(page)
            time.sleep(args.seconds)
            m1, (f1, p1, c1, d1) = metrics(b), b.evaluate(page)
            span = m1["Timestamp"] - m0["Timestamp"]
            print(f"over {span:.1f} s: {(f1 - f0) / span:.1f} frames/s, {(p1 - p0) / span:.1f} pictures/s")
            print(f"main thread busy (TaskDuration): {100 * (m1['TaskDuration'] - m0['TaskDuration']) / span:.1f} % of one core")
            print(f"  the program between its waits: {(c1 - c0) / (10 * span):.1f} %, {(c1 - c0) / (f1 - f0):.2f} ms a frame")
            print(f"  of which pictures onto the canvas: {(d1 - d0) / (10 * span):.1f} %")
        finally:
            b.close()
            site.close()


if __name__ == "__main__":
    main()
