#!/usr/bin/env python3
"""Makes the README's picture of the page: the browser build (./dev web) in
headless chromium, hearing a sox-made chord on its fake microphone.

    docs/shots/make-browser-shot.py [SITE_DIR]"""

import os
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "browser"))
import cdp  # noqa: E402
from tormeld_page import Run  # noqa: E402

site_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "build-web", "site")
with tempfile.TemporaryDirectory() as work:
    wav = os.path.join(work, "chord.wav")
    subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", "-b", "16", wav, "synth", "10",
                    "sine", "220", "sine", "660", "sine", "1800", "sine", "5200", "remix", "-", "vol", "0.6"],
                   check=True)
    site = cdp.Site(site_dir)
    b = cdp.Browser(os.path.join(work, "profile"), wav=wav, width=900, height=560)
    try:
        run = Run(b, site)
        run.open_page()
        run.start()
        run.frames_after(80)
        b.call("Input.dispatchMouseEvent", type="mouseMoved", x=600, y=330)
        time.sleep(0.5)
        with open(os.path.join(here, "browser-page.png"), "wb") as f:
            f.write(b.screenshot())
    finally:
        b.close()
        site.close()
print(os.path.join(here, "browser-page.png"))
