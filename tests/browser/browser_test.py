#!/usr/bin/env python3
"""TORMELD in a real browser: Debian's chromium, headless, on the built site,
with a fake microphone playing sound files made with sox.

    browser_test.py GROUP --site DIR --sim TORMELD_SIM

GROUP is one of: tones, rates, input, pixels, settings, storage, refused, text. Exit status 0 when
every check passed, 1 on a failure, 77 when chromium or the browser build
cannot be had here."""

import argparse
import contextlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
from png import read_png  # noqa: E402
from tormeld_page import KEY_WAIT_PROMPT, PCM_ERROR, SETTINGS_MESSAGE, Failure, Run, check  # noqa: E402

# Screen pixels of the menu bar's mode buttons.
MODE_BUTTONS = [  # (mode, x, y)
    (5, 50, 39),   # Inverse
    (4, 50, 54),   # Center
    (2, 50, 69),   # Voice Analyzer
    (6, 170, 24),  # Raw Sinus
    (7, 170, 39),  # 3D Grid Plot
    (3, 170, 54),  # Bass/C/Treble
    (1, 50, 24),   # Normal
]
SAVE_BUTTON = (344, 24)


def make_wav(path, *effects):
    subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", "-b", "16", path, "synth", *effects],
                   check=True, timeout=30)


# -- groups -------------------------------------------------------------------


def sim_band_medians(sim, wav, work, line="--mic"):
    trace = os.path.join(work, "trace.jsonl")
    run_dir = os.path.join(work, "sim-dir")
    shutil.rmtree(run_dir, ignore_errors=True)
    os.makedirs(run_dir)
    inputs = ["--mic", wav] if line == "--mic" else ["--mic", "silence", line, wav]
    subprocess.run([sim, *inputs, "--frames", "200", "--dir", run_dir, "--trace", trace],
                   check=True, timeout=120, stdout=subprocess.DEVNULL)
    with open(trace) as f:
        frames = [json.loads(line) for line in f][60:200]
    return [statistics.median(f["bands"][k] for f in frames) for k in range(14)]


TONES = [  # (name, sox synth effects, page query)
    ("250 Hz", ["10", "sine", "250", "vol", "0.5"], ""),
    ("1000 Hz", ["10", "sine", "1000", "vol", "0.5"], ""),
    ("4000 Hz", ["10", "sine", "4000", "vol", "0.3"], ""),
    ("silence", ["10", "sine", "1000", "vol", "0"], ""),
    # Captured at 48 kHz, as where a browser refuses 22050 Hz: the machine converts.
    ("7000 Hz at 48 kHz", ["10", "sine", "7000", "vol", "0.5"], "?rate=48000"),
]
BAND_TOLERANCE = 12  # screen rows, on the median over frames


def group_tones(args, work, site):
    for name, effects, query in TONES:
        wav = os.path.join(work, name.replace(" ", "") + ".wav")
        make_wav(wav, *effects)
        expected = sim_band_medians(args.sim, wav, work)
        with browser(work, wav) as b:
            run = Run(b, site)
            run.open_page(query)
            run.start()
            run.frames_after(20)  # past the frames that still hold the start
            bands = run.collect("bands", 60)
            rate = run.value("sample_rate")
        check(rate == (48000 if query else 22050), f"{name}: captured at {rate} Hz")
        got = [statistics.median(f[k] for f in bands) for k in range(14)]
        worst = max(abs(g - e) for g, e in zip(got, expected))
        print(f"{name}: page {got}\n{' ' * len(name)}  sim  {expected}  (worst {worst} rows)")
        check(worst <= BAND_TOLERANCE, f"{name}: bands differ from tormeld-sim's by {worst} rows")
        if "silence" not in name:
            check(min(expected) < 300, f"{name}: no band lit in tormeld-sim's run")


CAPTURE_RATES = [8000, 11025, 16000, 22050, 44100, 48000]
FRAME_RATE = 22050 / 512  # one frame a block, whatever the capture rate
FRAME_RATE_TOLERANCE = 3  # frames a second, over the measured span
MEASURE_S = 4


def group_rates(args, work, site):
    """Frames a second over a few seconds at several capture rates, and the
    1000 Hz tone in the same band as at 22050 Hz."""
    wav = os.path.join(work, "tone.wav")
    make_wav(wav, "30", "sine", "1000", "vol", "0.5")
    lit = {}
    for rate in CAPTURE_RATES:
        with browser(work, wav) as b:
            run = Run(b, site)
            run.open_page(f"?rate={rate}")
            run.start()
            run.frames_after(20)
            check(run.value("sample_rate") == rate, f"asked for {rate} Hz, captured at {run.value('sample_rate')} Hz")
            f0, t0 = b.evaluate("[window.tormeld.frame, performance.now()]")
            time.sleep(MEASURE_S)
            f1, t1 = b.evaluate("[window.tormeld.frame, performance.now()]")
            fps = (f1 - f0) / ((t1 - t0) / 1000)
            bands = run.collect("bands", 30)
            got = [statistics.median(f[k] for f in bands) for k in range(14)]
            lit[rate] = min(range(14), key=lambda k: got[k])
            print(f"{rate} Hz: {fps:.1f} frames a second, band {lit[rate] + 1} lit ({got[lit[rate]]})")
            check(abs(fps - FRAME_RATE) <= FRAME_RATE_TOLERANCE,
                  f"{rate} Hz: {fps:.1f} frames a second, not {FRAME_RATE:.1f}")
            check(got[lit[rate]] < 300, f"{rate} Hz: the tone lit no band ({got})")
    check(len(set(lit.values())) == 1, f"the tone lit different bands at different rates: {lit}")


KEYS = [  # (what, key presses, field, expected value)
    ("2 chooses spectrum range 2", [("2", "Digit2", 50, "2")], "bar_range", 2),
    ("5 chooses spectrum range 5", [("5", "Digit5", 53, "5")], "bar_range", 5),
    ("1 chooses spectrum range 1", [("1", "Digit1", 49, "1")], "bar_range", 1),
    ("Down lowers the sensitivity", [("ArrowDown", "ArrowDown", 40, None)] * 3, "ys", 4),
    ("Up raises it again", [("ArrowUp", "ArrowUp", 38, None)], "ys", 3),
    ("F1 opens the help panel", [("F1", "F1", 112, None)], "help", 1),
]


def group_input(args, work, site):
    wav = os.path.join(work, "tone.wav")
    make_wav(wav, "10", "sine", "1000", "vol", "0.5")
    with browser(work, wav) as b:
        run = Run(b, site)
        run.open_page()
        run.start()
        b.evaluate("window.__keys = []; window.addEventListener('keydown',"
                   " e => window.__keys.push([e.key, e.defaultPrevented])); true")
        for what, presses, field, expected in KEYS:
            for key, code, key_code, text in presses:
                b.key(key, code=code, key_code=key_code, text=text)
            run.frames_after(3)
            got = run.value(field)
            print(f"{what}: {field} = {got}")
            check(got == expected, f"{what}: {field} is {got}, not {expected}")
        for key, prevented in b.evaluate("window.__keys"):
            check(prevented, f"{key} also went to the browser")
        # A held key repeats.
        ys = run.value("ys")
        b.call("Input.dispatchKeyEvent", type="rawKeyDown", key="ArrowDown", code="ArrowDown",
               windowsVirtualKeyCode=40)
        for _ in range(3):
            b.call("Input.dispatchKeyEvent", type="rawKeyDown", key="ArrowDown", code="ArrowDown",
                   windowsVirtualKeyCode=40, autoRepeat=True)
        b.call("Input.dispatchKeyEvent", type="keyUp", key="ArrowDown", code="ArrowDown", windowsVirtualKeyCode=40)
        run.frames_after(3)
        check(run.value("ys") == ys + 4, f"a held Down moved ys from {ys} to {run.value('ys')}, not by 4")
        # Space pauses: no frame is processed until the next Space.
        b.key(" ", code="Space", key_code=32, text=" ")
        time.sleep(0.3)
        paused = run.value("frame")
        time.sleep(0.7)
        check(run.value("frame") == paused, "frames went on during the pause")
        b.key(" ", code="Space", key_code=32, text=" ")
        run.frames_after(5)
        # The help panel goes with a click; then each mode button selects its mode.
        run.click_screen(320, 300)
        run.frames_after(3)
        check(run.value("help") == 0, "a click left the help panel up")
        for mode, x, y in MODE_BUTTONS:
            run.click_screen(x, y)
            run.frames_after(3)
            check(run.value("mode") == mode, f"the button at {x},{y} chose mode {run.value('mode')}, not {mode}")
        print("mode buttons: all selected")
        check(run.value("menu") == 1, "the menu bar is not shown")
        run.click_screen(320, 300, "right")
        run.frames_after(3)
        check(run.value("menu") == 0, "a right click left the menu bar up")
        run.click_screen(320, 300, "right")
        run.frames_after(3)
        check(run.value("menu") == 1, "a second right click did not bring the menu bar back")
        print("right click: menu bar hidden and shown")


def check_palette_picture(run, scale):
    """Every pixel one of the frame's 16 colours (the pointer's corner aside),
    whole screen pixels at the scale, and the tone's bar lit."""
    b = run.b
    run.b.call("Input.dispatchMouseEvent", type="mouseMoved", x=1, y=1)  # pointer to the corner
    run.frames_after(5)
    state = json.loads(b.evaluate("JSON.stringify(window.tormeld)"))
    width, height, rows = run.canvas_shot()
    check((width, height) == (640 * scale, 480 * scale), f"canvas shown at {width}x{height}, not {scale}x")
    palette = {tuple(c) for c in state["palette"]}
    pointer = 24 * scale  # the pointer's box at the top-left corner
    strays = 0
    for y in range(height):
        row = rows[y]
        for x in range(width):
            if x < pointer and y < pointer:
                continue
            if row[x] not in palette:
                strays += 1
            elif scale > 1 and row[x] != rows[y - y % scale][x - x % scale]:
                strays += 1
    check(strays == 0, f"{strays} pixels are not whole screen pixels of the palette's colours at {scale}x")
    corner = {rows[y][x] for y in range(pointer) for x in range(pointer)}
    check({(0, 0, 0), (255, 255, 255)} <= corner, "the machine drew no pointer in the corner")
    check(b.evaluate("getComputedStyle(document.getElementById('canvas')).cursor") == "none",
          "the system cursor shows over the canvas")
    bars = state["bars"]
    lit = min(range(14), key=lambda k: bars[k])
    check(bars[lit] < 350, f"no bar lit by the tone (bars {bars})")
    background = tuple(state["palette"][0])
    column = int((30 + 44.3 * lit) * scale)
    row = int((bars[lit] + 440) / 2 * scale)
    # Bars are filled with a line pattern: two rows of colour in every four.
    drawn = any(rows[row + dy][column] != background for dy in range(4 * scale))
    check(drawn, f"the tone's bar {lit + 1} is not drawn at {column},{row}")
    print(f"{scale}x: {width}x{height}, palette colours only, bar {lit + 1} lit")


def group_pixels(args, work, site):
    wav = os.path.join(work, "tone.wav")
    make_wav(wav, "10", "sine", "1000", "vol", "0.5")
    # Page widths that make the fitted size a whole multiple (the height has room).
    for scale, size in ((1, (640, 560)), (2, (1280, 1040))):
        with browser(work, wav, size) as b:
            run = Run(b, site)
            run.open_page()
            check(b.evaluate("window.tormeld.scale") == scale, f"the page chose scale {b.evaluate('window.tormeld.scale')}")
            run.start()
            run.frames_after(20)
            check_palette_picture(run, scale)
            # Clicks still land: Voice Analyzer, then a right click hides the menu bar.
            run.click_screen(50, 69)
            run.frames_after(3)
            check(run.value("mode") == 2, f"a click at {scale}x chose mode {run.value('mode')}")
            run.click_screen(400, 300, "right")
            run.frames_after(3)
            check(run.value("menu") == 0, f"a right click at {scale}x left the menu bar up")


FILL_SIZES = [  # (viewport width, height, device pixel ratio)
    (1280, 800, 1),
    (1366, 768, 1),
    (1920, 1080, 1),
    (1280, 800, 1.5),
]

# The shown canvas (device pixels) and the program's picture, as base64 RGBA.
SHOWN_AND_SOURCE = """(() => {
  const d = window.tormeldDisplay;
  const enc = (a) => { let s = ''; for (let i = 0; i < a.length; i += 32768)
    s += String.fromCharCode.apply(null, a.subarray(i, i + 32768)); return btoa(s); };
  const r = d.canvas.getBoundingClientRect(), st = d.stage.getBoundingClientRect();
  return JSON.stringify({box: [r.left, r.top, r.width, r.height], stage: [st.width, st.height],
    w: d.canvas.width, h: d.canvas.height, dpr: devicePixelRatio, rendering: window.tormeld.rendering,
    source: enc(d.screen.getContext('2d').getImageData(0, 0, 640, 480).data)});
})()"""


def check_sharp(shot, state):
    """Every device pixel whose span holds no screen-pixel edge shows its screen
    pixel's colour exactly (within 2 a channel); returns how many were checked."""
    import base64
    width, height, rows = shot
    source = base64.b64decode(state["source"])
    sx_of, sy_of = width / 640, height / 480
    checked = bad = 0
    for y in range(0, height, 3):
        if int(y / sy_of) != int((y + 1) / sy_of - 1e-9):
            continue  # the pixel straddles a row edge
        sy = int((y + 0.5) / sy_of)
        row = rows[y]
        for x in range(width):
            if int(x / sx_of) != int((x + 1) / sx_of - 1e-9):
                continue
            sx = int((x + 0.5) / sx_of)
            i = 4 * (sy * 640 + sx)
            want = source[i:i + 3]
            checked += 1
            if max(abs(a - b) for a, b in zip(row[x], want)) > 2:
                bad += 1
    check(bad == 0, f"{bad} of {checked} device pixels inside a screen pixel are blurred or wrong")
    return checked


def group_fill(args, work, site):
    """The canvas fills the page at 4:3 at several sizes and pixel ratios, sharp
    (sharp-bilinear between whole multiples), and clicks land; Z toggles fullscreen."""
    wav = os.path.join(work, "tone.wav")
    make_wav(wav, "20", "sine", "1000", "vol", "0.5")
    for width, height, dpr in FILL_SIZES:
        name = f"{width}x{height} at {dpr}"
        with browser(work, wav, (width, height), scale=dpr) as b:
            run = Run(b, site)
            run.open_page()
            run.start()
            run.frames_after(20)
            b.call("Input.dispatchMouseEvent", type="mouseMoved", x=1, y=1)
            run.frames_after(3)
            b.key(" ", code="Space", key_code=32, text=" ")  # pause: the picture holds still
            time.sleep(0.4)
            state = json.loads(b.evaluate(SHOWN_AND_SOURCE))
            left, top, w, h = state["box"]
            print(f"{name}: shown {w:.1f}x{h:.1f} CSS px in {state['stage']}, canvas {state['w']}x{state['h']},"
                  f" {state['rendering']}")
            check(abs(w * 3 - h * 4) <= 4, f"{name}: the canvas is {w}x{h}, not 4:3")
            check(abs(h - state["stage"][1]) <= 1 or abs(w - state["stage"][0]) <= 1,
                  f"{name}: the canvas {w}x{h} does not fill the stage {state['stage']}")
            check(abs(state["w"] - w * dpr) <= 1 and abs(state["h"] - h * dpr) <= 1,
                  f"{name}: canvas {state['w']}x{state['h']} is not the shown size in device pixels")
            data = b.screenshot({"x": left, "y": top, "width": w, "height": h})
            shot = read_png(data)
            check(abs(shot[0] - state["w"]) <= 1 and abs(shot[1] - state["h"]) <= 1,
                  f"{name}: screenshot {shot[0]}x{shot[1]}")
            checked = check_sharp(shot, state)
            print(f"{name}: {checked} device pixels sharp")
            b.key(" ", code="Space", key_code=32, text=" ")
            run.frames_after(3)
            run.click_screen(50, 69)  # Voice Analyzer
            run.frames_after(3)
            check(run.value("mode") == 2, f"{name}: a click chose mode {run.value('mode')}")
            run.click_screen(600, 470, "right")
            run.frames_after(3)
            check(run.value("menu") == 0, f"{name}: a right click near the corner left the menu bar up")
            if (width, height, dpr) == FILL_SIZES[0]:
                b.key("z", code="KeyZ", key_code=90, text="z")
                b.wait_for("document.fullscreenElement !== null", timeout=5)
                run.frames_after(3)
                check(run.value("palette[2]") == [0, 0, 255], "the fullscreen key reached the program")
                b.key("z", code="KeyZ", key_code=90, text="z")
                b.wait_for("document.fullscreenElement === null", timeout=5)
                print("Z: fullscreen and back")


BACKDROP = (255, 0, 255)  # what a streaming program shows under the page
OVERLAYS = [  # (what, page query, announced as a browser source, colour 0 seen as, shown screen rows)
    ("?overlay&crop=graph", "?overlay&crop=graph", False, BACKDROP, 400),
    ("a browser source with ?key=00ff00", "?key=00ff00&mode=3&range=2&sensitivity=x&menu=hidden",
     True, (0, 255, 0), 480),
]


def group_overlay(args, work, site):
    """Overlay mode starts with no click (the browser-source autoplay policy),
    shows colour 0 transparent over the backdrop (or the key colour), no
    margins or scroll bars, the tone's bars lit, and crops the menu rows."""
    wav = os.path.join(work, "tone.wav")
    make_wav(wav, "20", "sine", "1000", "vol", "0.5")
    for what, query, announced, zero, shown_rows in OVERLAYS:
        with browser(work, wav, (1280, 800)) as b:
            b.call("Emulation.setDefaultBackgroundColorOverride",
                   color={"r": BACKDROP[0], "g": BACKDROP[1], "b": BACKDROP[2], "a": 1})
            if announced:
                b.call("Page.addScriptToEvaluateOnNewDocument", source="window.obsstudio = {pluginVersion: 'test'};")
            run = Run(b, site)
            run.open_page(query)
            b.wait_for("window.tormeld.frame > 20", timeout=30)  # no click, no key
            check(run.value("overlay"), f"{what}: not in overlay mode")
            if "mode=" in query:
                settings = json.loads(b.evaluate("JSON.stringify(window.tormeld.url_settings)"))
                print(f"{what}: address settings {settings}")
                check(settings == {"mode": 3, "range": 2, "sensitivity": 0, "menu": 1, "auto": False},
                      f"{what}: the address's settings read as {settings}")
            run.frames_after(10)
            if "mode=" in query:
                shown = (run.value("mode"), run.value("bar_range"), run.value("menu"))
                check(shown == (3, 2, 0), f"{what}: mode, range and menu bar are {shown}, not (3, 2, 0)")
            layout = json.loads(b.evaluate("""JSON.stringify((() => { const r = document.getElementById('canvas')
                .getBoundingClientRect(); const e = document.documentElement;
                return {box: [r.left, r.top, r.width, r.height], scroll: [e.scrollWidth, e.scrollHeight],
                        view: [innerWidth, innerHeight]}; })())"""))
            left, top, w, h = layout["box"]
            print(f"{what}: canvas {w}x{h} at {left},{top}, page {layout['scroll']} in {layout['view']}")
            check(layout["scroll"] == layout["view"], f"{what}: the page scrolls ({layout['scroll']})")
            check(abs(h - 800) <= 1, f"{what}: the canvas is {h} high in an 800 high page")
            check(abs(w * shown_rows - h * 640) <= 640, f"{what}: the canvas is {w}x{h}, not {shown_rows} rows")
            width, height, rows = read_png(b.screenshot())
            counts = {}
            for y in range(0, height, 2):
                for x in range(0, width, 2):
                    counts[rows[y][x]] = counts.get(rows[y][x], 0) + 1
            total = sum(counts.values())
            share = counts.get(zero, 0) / total
            backdrop = counts.get(BACKDROP, 0) / total
            print(f"{what}: {share:.0%} colour 0 as {zero}, {backdrop:.0%} backdrop")
            check(share > 0.5, f"{what}: colour 0 is not shown as {zero} ({share:.0%})")
            if zero != BACKDROP:
                check(backdrop == 0, f"{what}: the backdrop shows through a keyed page ({backdrop:.0%})")
            bars = run.value("bars")
            lit = min(range(14), key=lambda k: bars[k])
            check(bars[lit] < 350, f"{what}: no bar lit ({bars})")
            scale = h / shown_rows
            x = int(left + (30 + 44.3 * lit + 5) * scale)
            column = {rows[int(top + (sy - (480 - shown_rows)) * scale)][x] for sy in range(bars[lit] // 2 + 225, 435)}
            check(column - {zero}, f"{what}: the tone's bar {lit + 1} is not drawn over the backdrop")


def group_settings(args, work, site):
    wav = os.path.join(work, "tone.wav")
    make_wav(wav, "10", "sine", "1000", "vol", "0.5")
    profile = os.path.join(work, "profile")
    with browser(work, wav, profile=profile) as b:
        run = Run(b, site)
        run.open_page()
        run.start(expect_message=True)
        print("first visit: the missing-file message")
        run.click_screen(50, 39)  # Inverse
        b.key("ArrowDown", key_code=40)
        run.frames_after(3)
        check(run.value("mode") == 5 and run.value("ys") == 2, "the settings did not change")
        run.click_screen(*SAVE_BUTTON)
        run.frames_after(3)
        run.click_screen(50, 24)  # Normal again: not saved
        run.frames_after(3)
        b.key("Escape", key_code=27)
        b.wait_for("window.tormeld.state === 'ended'", timeout=20)
        check(b.evaluate("!document.getElementById('ended').hidden"), "no end page")
        print("Escape: the end page")
        # Start again in the same page.
        b.click(*b.evaluate("(() => { const r = document.getElementById('again').getBoundingClientRect();"
                            " return [r.left + r.width / 2, r.top + r.height / 2]; })()"))
        b.evaluate("window.tormeld.console.length = 0")
        run.start(expect_message=False)
        check((run.value("mode"), run.value("ys")) == (5, 2), "Start again did not bring the saved settings back")
        print("start again: the saved settings")
        b.key("Escape", key_code=27)
        b.wait_for("window.tormeld.state === 'ended'", timeout=20)
    # A new browser on the same profile and origin: a reload after a restart.
    with browser(work, wav, profile=profile) as b:
        run = Run(b, site)
        run.open_page()
        run.start(expect_message=False)
        check((run.value("mode"), run.value("ys")) == (5, 2), "the settings did not survive the browser's restart")
        print("browser restarted: no message, the saved settings")


# IndexedDB databases that another page of the same origin (or an older build)
# may have left where the settings live; each script resolves once planted.
PLANT_OTHER_VERSION = """new Promise((resolve, reject) => {
  const r = indexedDB.open('/home/tormeld', 30);
  r.onupgradeneeded = () => r.result.createObjectStore('other').put('kept', 'key');
  r.onsuccess = () => { r.result.close(); resolve(true); };
  r.onerror = () => reject(r.error);
})"""
PLANT_RECORDS = """(records) => new Promise((resolve, reject) => {
  const r = indexedDB.open('/home/tormeld', 21);
  r.onupgradeneeded = () => r.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
  r.onsuccess = () => {
    const t = r.result.transaction('FILE_DATA', 'readwrite');
    for (const [key, mode] of records) t.objectStore('FILE_DATA').put({ timestamp: new Date(), mode }, key);
    t.oncomplete = () => { r.result.close(); resolve(true); };
    t.onerror = () => reject(t.error);
  };
  r.onerror = () => reject(r.error);
})"""
PLANT_FOLDER = f"({PLANT_RECORDS})([['/home/tormeld/TORMELD.INI', 0o40777], ['/home/tormeld/TORMELD.INI/x', 0o40777]])"
PLANT_NO_FILE_KIND = f"({PLANT_RECORDS})([['/home/tormeld/odd', 0]])"
OTHER_STORE_KEPT = """new Promise((resolve) => {
  const r = indexedDB.open('/home/tormeld');
  r.onsuccess = () => {
    const db = r.result;
    if (!db.objectStoreNames.contains('other')) { db.close(); return resolve(null); }
    const g = db.transaction('other').objectStore('other').get('key');
    g.onsuccess = () => { db.close(); resolve(g.result); };
  };
})"""
STORES = [  # (what, planting script, the page says the storage fails until reset)
    ("another version without the settings' store", PLANT_OTHER_VERSION, False),
    ("TORMELD.INI a folder", PLANT_FOLDER, False),
    ("a record of no file kind", PLANT_NO_FILE_KIND, True),
]


def storage_notice(b):
    return b.evaluate("(() => { const n = document.getElementById('storage');"
                      " return !n || n.hidden ? '' : n.textContent.trim(); })()")


def group_storage(args, work, site):
    """A settings store left by another page: the settings still persist, after
    a repair or (where none is known) a reset the page offers."""
    wav = os.path.join(work, "tone.wav")
    make_wav(wav, "10", "sine", "1000", "vol", "0.5")
    for what, plant, needs_reset in STORES:
        profile = os.path.join(work, "profile-" + what.split()[0])
        with browser(work, wav, profile=profile) as b:
            run = Run(b, site)
            run.open_page()
            b.evaluate(plant)
            run.start(expect_message=True)
            notice = storage_notice(b)
            print(f"{what}: notice {notice!r}")
            check(bool(notice) == needs_reset, f"{what}: the page's storage notice is {notice!r}")
            if needs_reset:
                b.click(*b.evaluate("(() => { const r = document.getElementById('storage-reset')"
                                    ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()"))
                b.wait_for("document.getElementById('storage').hidden", timeout=10)
            run.click_screen(50, 39)  # Inverse
            b.key("ArrowDown", key_code=40)
            run.frames_after(3)
            run.click_screen(*SAVE_BUTTON)
            run.frames_after(3)
            b.key("Escape", key_code=27)
            b.wait_for("window.tormeld.state === 'ended'", timeout=20)
            check(storage_notice(b) == "", f"{what}: the settings were not written: {storage_notice(b)!r}")
        with browser(work, wav, profile=profile) as b:
            run = Run(b, site)
            run.open_page()
            run.start(expect_message=False)
            check((run.value("mode"), run.value("ys")) == (5, 2), f"{what}: the saved settings did not come back")
            if plant is PLANT_OTHER_VERSION:
                check(b.evaluate(OTHER_STORE_KEPT) == "kept", f"{what}: the other page's store was lost")
            print(f"{what}: the saved settings back on the next visit")


NO_MICROPHONE = [  # (what, a microphone there, the permission refused, the reason the page gives)
    ("refused", True, True, "NotAllowedError"),
    ("missing", False, False, "NotFoundError"),
]


def refuse_microphone(b, site):
    b.call("Browser.setPermission", browser_level=True, permission={"name": "microphone"}, setting="denied",
           origin=site.url.rstrip("/"))


def without_web_audio(b):
    """The page's audio context cannot be made, as in a browser without Web Audio."""
    b.evaluate("delete window.AudioContext; delete window.webkitAudioContext; true")


def group_refused(args, work, site):
    for what, microphone, refused, reason in NO_MICROPHONE:
        no_microphone_run(work, site, what, microphone, refused, reason)
    no_capture_run(work, site)
    lost_microphone_run(work, site)


def lost_microphone_run(work, site):
    """A microphone that goes away while the program runs (unplugged): frames
    go on, on silence; then the browser stops the page's audio altogether (a
    suspended context): frames still go on; the program still ends as usual."""
    wav = os.path.join(work, "tone.wav")
    make_wav(wav, "10", "sine", "1000", "vol", "0.5")
    with browser(work, wav) as b:
        run = Run(b, site)
        run.open_page()
        b.evaluate("""(() => {
            const md = navigator.mediaDevices, open = md.getUserMedia.bind(md);
            md.getUserMedia = async (c) => (window.__stream = await open(c));
            const Context = window.AudioContext;
            window.AudioContext = class extends Context {
              constructor(o) { super(o); window.__context = this; } };
            return true; })()""")
        run.start()
        run.frames_after(10)
        check(min(run.value("bands")) < 300, "the tone lit no band before the microphone went")
        b.evaluate("(() => { const t = window.__stream.getAudioTracks()[0]; t.stop();"
                   " t.dispatchEvent(new Event('ended')); return true; })()")
        run.frames_after(40, timeout=5)
        bands = run.value("bands")
        check(min(bands) > 400, f"the bands after the microphone went are not silence: {bands}")
        print("lost microphone: frames go on, on silence")
        b.evaluate("window.__context.suspend().then(() => true)")
        time.sleep(0.5)
        run.frames_after(40, timeout=5)
        print("suspended audio: frames go on")
        b.key("Escape", key_code=27)
        b.wait_for("window.tormeld.state === 'ended'", timeout=20)


def no_microphone_run(work, site, what, microphone, refused, reason):
    """Without a microphone the program runs on a silent Mic (an Aux file may
    come), and the page says why."""
    with browser(work, None, microphone=microphone, accept_prompts=not refused) as b:
        if refused:
            refuse_microphone(b, site)
        run = Run(b, site)
        run.open_page()
        run.start()
        run.frames_after(20, timeout=10)
        state = run.value("microphone")
        note = b.evaluate("document.getElementById('mic-note').textContent")
        print(f"{what} microphone: {state!r}, the page says {note!r}")
        check(state.startswith(reason), f"{what} microphone: the page's reason is {state!r}")
        check(reason in note, f"{what} microphone: the page does not say why Mic is silent: {note!r}")
        bands = run.value("bands")
        check(min(bands) > 400, f"{what} microphone: the bands are not silence: {bands}")
        check(not run.console_has(PCM_ERROR), f"{what} microphone: the capture error was printed")
        b.key("Escape", key_code=27)
        b.wait_for("window.tormeld.state === 'ended'", timeout=20)
        check(run.value("exit_status") == 0, f"exit status {run.value('exit_status')}")
        print(f"{what} microphone: frames on a silent Mic, the ordinary end")


def no_capture_run(work, site):
    """No Web Audio at all: the program's error, its ordinary shutdown, the end page."""
    with browser(work, None) as b:
        run = Run(b, site)
        run.open_page()
        without_web_audio(b)
        run.click_start()
        run.wait_printed(SETTINGS_MESSAGE)
        run.type_char("x")  # answers the message's key wait
        run.wait_printed(PCM_ERROR)
        b.wait_for("window.tormeld.state === 'ended'", timeout=30)
        check(run.value("exit_status") == 0, f"exit status {run.value('exit_status')}")
        check(run.value("frame") == 0, "frames were processed without capture")
        print("no Web Audio: the error, the ordinary shutdown, the end page")


def group_text(args, work, site):
    """What the program prints shows on the canvas: the first visit's message
    (answered by a click), and the capture error (no Web Audio) at the end."""
    with browser(work, None) as b:
        run = Run(b, site)
        run.open_page()
        without_web_audio(b)
        run.click_start()
        run.wait_printed(SETTINGS_MESSAGE)
        time.sleep(0.3)
        rows = run.text_rows_on_canvas()
        print("first visit: text rows", rows)
        check(rows == [0, 1, 2, 3], f"the missing-file message is not on the canvas (text rows {rows})")
        check(run.prompt_on_canvas(), "no prompt under the page while the message waits")
        check(not run.console_has(KEY_WAIT_PROMPT), "the prompt went into the program's output")
        run.click_screen(320, 240)  # a click answers the key wait
        run.wait_printed(PCM_ERROR)
        b.wait_for("window.tormeld.state === 'ended'", timeout=30)
        rows = run.text_rows_on_canvas()
        print("no capture: text rows", rows)
        check(rows == [0, 1, 2, 3, 4], f"the capture error is not on the canvas under the message (text rows {rows})")


def group_first(args, work, site):
    """A first visit answered by a click on the graph: the click is used up
    (no colour cycles); with ?auto a loud tone brings the bars below the top."""
    wav = os.path.join(work, "loud.wav")
    make_wav(wav, "20", "sine", "1000", "vol", "0.9")
    for query in ("", "?auto"):
        with browser(work, wav) as b:
            run = Run(b, site)
            run.open_page(query)
            run.click_start()
            run.wait_printed(SETTINGS_MESSAGE)
            time.sleep(0.3)
            run.click_screen(320, 240)  # on the bars once the menu bar is up
            b.wait_for("window.tormeld.frame > 0", timeout=30)
            run.frames_after(5)
            bars = run.value("palette[2]")
            print(f"first visit{query}: bar colour {bars}")
            check(bars == [0, 0, 255], f"the answering click cycled the bar colour from blue to {bars}")
            time.sleep(3)
            ys = run.value("ys")
            bands = run.collect("bands", 20)
            pinned = sum(1 for f in bands if min(f) <= 100)
            print(f"after 3 s{query}: ys {ys}, {pinned} of 20 frames pinned")
            if query:
                check(ys > 1 and pinned <= 2, f"?auto: step {ys}, {pinned} of 20 frames pinned")
            else:
                check(ys == 1, f"without ?auto the step moved to {ys}")
            b.key("Escape", key_code=27)
            b.wait_for("window.tormeld.state === 'ended'", timeout=20)


GROUPS = {"tones": group_tones, "rates": group_rates, "input": group_input, "pixels": group_pixels,
          "settings": group_settings, "storage": group_storage, "refused": group_refused, "text": group_text,
          "first": group_first, "fill": group_fill, "overlay": group_overlay}

_site_port = None


@contextlib.contextmanager
def browser(work, wav, size=(1000, 700), profile=None, microphone=True, accept_prompts=True, scale=1, flags=()):
    profile = profile or tempfile.mkdtemp(dir=work, prefix="profile-")
    b = cdp.Browser(profile, wav=wav, width=size[0], height=size[1], microphone=microphone,
                    accept_prompts=accept_prompts, scale=scale, flags=flags)
    try:
        yield b
    finally:
        b.close()


def main(groups=GROUPS, prefix="tormeld-browser-"):
    """Runs one of groups (a name to a function of args, work folder and site)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("group", choices=sorted(groups))
    parser.add_argument("--site", required=True)
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()
    if cdp.find_chromium() is None:
        print("SKIP: chromium is not installed")
        return cdp.SKIP
    if not os.path.exists(os.path.join(args.site, "tormeld.js")):
        if shutil.which("emcc") is None:
            print("SKIP: emscripten is not installed, so there is no browser build")
            return cdp.SKIP
        print(f"FAIL: no browser build in {args.site} (./dev web makes it)")
        return 1
    with tempfile.TemporaryDirectory(prefix=prefix) as work:
        site = cdp.Site(args.site)
        try:
            groups[args.group](args, work, site)
        except (Failure, cdp.Timeout) as e:
            print(f"FAIL: {e}")
            return 1
        finally:
            site.close()
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
