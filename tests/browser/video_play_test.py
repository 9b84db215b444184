#!/usr/bin/env python3
"""tormeld-sim's videos in Debian's headless chromium: each file is loaded in a
<video> element on a page served from 127.0.0.1, played muted, and must
report its size, advance its clock past one second without an error, and show
the screen (not black) inside black borders on a canvas. Exit 0 when every
file plays, 1 on a failure, 77 when chromium or the video build is missing."""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

# File, tormeld-sim options, picture size, a border point and a screen point.
CASES = [
    ("hd.mp4", ["--video-fit", "1920x1080", "--mode", "7"], (1920, 1080), (100, 540), (960, 1000)),
    ("720.webm", ["--video-fit", "1280x720"], (1280, 720), (80, 360), (640, 700)),
    ("two.mp4", [], (1280, 960), None, (640, 950)),
    ("one.mp4", ["--video-scale", "1"], (640, 480), None, (320, 475)),
]

PAGE = """<!doctype html><meta charset="utf-8"><body style="margin:0;background:#fff">
<video id="v" muted playsinline></video><canvas id="c"></canvas>
<script>
window.result = null;
const v = document.getElementById('v');
v.onerror = () => { window.result = {error: String(v.error && v.error.code)}; };
v.src = new URLSearchParams(location.search).get('f');
v.play().catch(e => { window.result = {error: 'play: ' + e}; });
v.addEventListener('timeupdate', () => {
  if (window.result || v.currentTime < 1.2) return;
  v.pause();
  const c = document.getElementById('c');
  c.width = v.videoWidth; c.height = v.videoHeight;
  const g = c.getContext('2d');
  g.drawImage(v, 0, 0);
  const at = (x, y) => Array.from(g.getImageData(x, y, 1, 1).data.slice(0, 3));
  window.at = at;
  window.result = {width: v.videoWidth, height: v.videoHeight, time: v.currentTime};
});
</script>"""


def make_videos(sim, work):
    with open(os.path.join(work, "TORMELD.INI"), "w") as f:
        for key, value in [("Graph type", 1), ("Scale", 1), ("Auxvol", 100), ("Micvol", 100), ("Window", 1),
                           ("Barcolor", 0), ("Peekcolor", 9), ("Gridcolor", 1), ("Label color", 9),
                           ("Disco lights ON/OFF", 0), ("Flash type", 0), ("Grid depth", 10),
                           ("Grid type", 1), ("Spectrum range", 1)]:
            f.write(f"{key}: {value}\n")
    for name, options, *_ in CASES:
        run = subprocess.run([sim, "--dir", work, "--frames", "100", "--video", os.path.join(work, name), *options],
                             capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            raise RuntimeError(f"{name}: tormeld-sim failed: {run.stderr.strip()}")


def check(browser, site, name, size, border, inside):
    browser.navigate(site.url + "page.html?f=" + name)
    result = browser.wait_for("window.result", timeout=30)
    if "error" in result:
        return f"{name}: does not play ({result['error']})"
    if (result["width"], result["height"]) != size:
        return f"{name}: {result['width']}x{result['height']}, not {size[0]}x{size[1]}"
    if border and max(browser.evaluate(f"window.at({border[0]}, {border[1]})")) > 24:
        return f"{name}: the border at {border} is not black"
    if max(browser.evaluate(f"window.at({inside[0]}, {inside[1]})")) < 24:
        return f"{name}: the screen at {inside} is black"
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()
    if cdp.find_chromium() is None:
        print("SKIP: chromium is not installed")
        return cdp.SKIP
    help_text = subprocess.run([args.sim, "--help"], capture_output=True, text=True).stdout
    if "--video FILE" not in help_text:
        print("SKIP: tormeld-sim is built without video")
        return cdp.SKIP
    with tempfile.TemporaryDirectory(prefix="tormeld-video-") as work:
        make_videos(args.sim, work)
        with open(os.path.join(work, "page.html"), "w") as f:
            f.write(PAGE)
        site = cdp.Site(work)
        failures = []
        try:
            with cdp.Browser(os.path.join(work, "profile"), microphone=False) as browser:
                for name, _, size, border, inside in CASES:
                    try:
                        failure = check(browser, site, name, size, border, inside)
                    except cdp.Timeout as e:
                        failure = f"{name}: {e}"
                    if failure:
                        failures.append(failure)
                    print(f"{name}: {failure or 'plays'}")
        finally:
            site.close()
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
