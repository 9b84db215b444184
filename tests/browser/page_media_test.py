#!/usr/bin/env python3
"""The page's Aux source and recording in Debian's chromium, headless: a
sound file chosen in the page's file input is analysed as the Aux input
(the microphone refused, or never asked for), and a recorded clip decodes
with ffprobe to its length, with a picture and a sound stream.

    page_media_test.py GROUP --site DIR --sim TORMELD_SIM

GROUP is aux or record. Exit status 0 when every check passed, 1 on a
failure, 77 when chromium, the browser build or ffprobe cannot be had here."""

import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test  # noqa: E402
import cdp  # noqa: E402
from browser_test import BAND_TOLERANCE, browser, make_wav, refuse_microphone, sim_band_medians  # noqa: E402
from tormeld_page import Run, check  # noqa: E402

AUX_CASES = [  # (what, when the file is chosen, the microphone there, the file's rate and channels)
    ("file first, microphone never asked", "before", True, (22050, 1)),
    ("microphone refused, then a file", "after", True, (22050, 1)),
    ("no microphone, then a 44.1 kHz stereo file", "after", False, (44100, 2)),
]


def band_medians(run, frames=60):
    bands = run.collect("bands", frames)
    return [statistics.median(f[k] for f in bands) for k in range(14)]


def group_aux(args, work, site):
    """A 1000 Hz WAV through the file input lights the band tormeld-sim's
    --aux run lights, with no microphone permission."""
    wav = os.path.join(work, "aux-tone.wav")
    make_wav(wav, "30", "sine", "1000", "vol", "0.5")
    expected = sim_band_medians(args.sim, wav, work, line="--aux")
    lit = min(range(14), key=lambda k: expected[k])
    check(expected[lit] < 300, f"no band lit in tormeld-sim's --aux run: {expected}")
    for what, when, microphone, (rate, channels) in AUX_CASES:
        wav = os.path.join(work, "aux-tone.wav")
        subprocess.run(["sox", "-n", "-r", str(rate), "-c", str(channels), "-b", "16", wav, "synth", "30", "sine",
                        "1000", "vol", "0.5"], check=True, timeout=30)
        with browser(work, None, microphone=microphone, accept_prompts=False) as b:
            refuse_microphone(b, site)
            run = Run(b, site)
            run.open_page()
            if when == "before":
                run.set_aux_file(wav)
                run.start(click=False)
                check(run.value("microphone") == "not asked", f"{what}: microphone {run.value('microphone')}")
            else:
                run.start()
                run.frames_after(10)
                silent = band_medians(run, 20)
                check(min(silent) > 400, f"{what}: bands lit before the file: {silent}")
                check(run.value("microphone") not in ("open", "not asked"),
                      f"{what}: microphone {run.value('microphone')}")
                run.set_aux_file(wav)
                b.wait_for("window.tormeld.aux.kind === 'file' && window.tormeld.aux.position > 0.5"
                           " || document.getElementById('aux-time').textContent.startsWith('0:01')", timeout=20)
            run.frames_after(20)
            got = band_medians(run)
            worst = max(abs(g - e) for g, e in zip(got, expected))
            print(f"{what}: microphone {run.value('microphone')!r}\n  page {got}\n  sim  {expected}  (worst {worst})")
            check(worst <= BAND_TOLERANCE, f"{what}: bands differ from tormeld-sim's --aux run by {worst} rows")
            check(b.evaluate("document.getElementById('aux-name').textContent") == "Aux: aux-tone.wav",
                  f"{what}: the page does not name the file")
            # A headless browser has no picker for a tab's sound: the page says so.
            share = b.evaluate("(() => { const e = document.getElementById('aux-share');"
                               " return [e.disabled, e.textContent]; })()")
            check(share == [True, "Tab sound: not in this browser"], f"{what}: the Tab sound button is {share}")
            # Pause: the bands go quiet; Play: the tone comes back where it was.
            b.evaluate("document.getElementById('aux-play').click()")
            time.sleep(0.5)
            run.frames_after(10)
            paused = band_medians(run, 20)
            check(min(paused) > 400, f"{what}: bands lit while paused: {paused}")
            at = b.evaluate("window.tormeldAux.element.currentTime")
            b.evaluate("document.getElementById('aux-play').click()")
            run.frames_after(20)
            check(min(band_medians(run, 20)) < 300, f"{what}: the tone did not come back after Play")
            check(b.evaluate("window.tormeldAux.element.currentTime") > at, f"{what}: Play did not go on from {at}")
            print(f"{what}: paused at {at:.1f} s, silence, and on again")
            if when == "before":
                # The file outlives the run: Start again (the microphone refused) hears it on.
                b.key("Escape", key_code=27)
                b.wait_for("window.tormeld.state === 'ended'", timeout=20)
                ended_at = b.evaluate("window.tormeld.aux.position")
                b.evaluate("document.getElementById('again').click()")
                b.wait_for("window.tormeld.state === 'running' && window.tormeld.frame > 30", timeout=30)
                check(min(band_medians(run, 20)) < 300, f"{what}: no tone after Start again")
                check(b.evaluate("window.tormeld.aux.position") > ended_at,
                      f"{what}: the file did not go on from {ended_at} s")
                print(f"{what}: Start again plays on from {ended_at:.1f} s")
                # A file the browser cannot decode: one line, and the program goes on.
                bad = os.path.join(work, "notes.txt")
                with open(bad, "w") as f:
                    f.write("not a sound\n")
                run.set_aux_file(bad)
                note = b.wait_for("document.getElementById('aux-note').textContent", timeout=10)
                print(f"{what}: a text file: {note!r}")
                check("notes.txt" in note and "cannot play" in note, f"{what}: the page says {note!r}")
                run.frames_after(10, timeout=5)
                check(run.value("state") == "running", "the program did not go on after a bad file")
    print("aux: the file is analysed as the Aux input without the microphone")


RECORD_S = 5
LENGTH_TOLERANCE = 0.2
PROGRAM_FPS = 22050 / 512


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                          "format=duration:stream=index,codec_type,codec_name,width,height", "-of", "json", path],
                         capture_output=True, text=True, timeout=60, check=True).stdout
    info = json.loads(out)
    packets = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pts_time,duration_time",
                              "-of", "csv=p=0", path], capture_output=True, text=True, timeout=60,
                             check=True).stdout
    ends, counts = {}, {}
    for line in packets.split():
        index, pts, duration = (line.split(",") + ["0", "0"])[:3]
        if pts in ("", "N/A"):
            continue
        end = float(pts) + (float(duration) if duration not in ("", "N/A") else 0)
        ends[int(index)] = max(ends.get(int(index), 0), end)
        counts[int(index)] = counts.get(int(index), 0) + 1
    return info, ends, counts


def loudness_db(path):
    out = subprocess.run(["ffmpeg", "-v", "info", "-nostats", "-i", path, "-map", "0:a", "-af", "volumedetect",
                          "-f", "null", "-"], capture_output=True, text=True, timeout=60)
    check(out.returncode == 0, f"ffmpeg does not decode the clip: {out.stderr[-400:]}")
    m = re.search(r"mean_volume: (-?[0-9.]+) dB", out.stderr)
    return float(m.group(1)) if m else -200.0


def group_record(args, work, site):
    """A 5 s recording with a file playing: offered as a download; ffprobe
    reads a VP8/VP9 picture of 640 x 480 at the program's frame rate and a
    sound stream, each 5 s long, and the container says so; the sound is the
    tone's."""
    if shutil.which("ffprobe") is None or shutil.which("ffmpeg") is None:
        print("SKIP: ffprobe is not installed")
        raise SystemExit(cdp.SKIP)
    wav = os.path.join(work, "record-tone.wav")
    make_wav(wav, "30", "sine", "1000", "vol", "0.5")
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    with browser(work, None, microphone=False, accept_prompts=False) as b:
        run = Run(b, site)
        run.open_page()
        check(b.evaluate("document.getElementById('record').disabled"), "Record is offered before the program runs")
        run.set_aux_file(wav)
        run.start(click=False)
        run.frames_after(20)
        b.call("Browser.setDownloadBehavior", browser_level=True, behavior="allow", downloadPath=downloads)
        b.evaluate("document.getElementById('record').click()")
        t0 = time.monotonic()
        check(b.evaluate("window.tormeld.recording.state") == "recording", "Record did not start a recording")
        time.sleep(RECORD_S - (time.monotonic() - t0))
        b.evaluate("document.getElementById('record').click()")
        b.wait_for("window.tormeld.recording.state === 'ready'", timeout=20)
        recording = b.evaluate("JSON.stringify(window.tormeld.recording)")
        print("recording:", recording)
        check(b.evaluate("document.getElementById('record').textContent") == "Record", "the button still says Stop")
        b.evaluate("document.getElementById('record-link').click()")
        name = json.loads(recording)["name"]
        path = os.path.join(downloads, name)
        deadline = time.monotonic() + 20
        while not os.path.exists(path):
            check(time.monotonic() < deadline, f"no {name} downloaded: {os.listdir(downloads)}")
            time.sleep(0.2)
        time.sleep(0.5)
    info, ends, counts = probe(path)
    print(f"{name}: {os.path.getsize(path)} bytes, {json.dumps(info)}")
    kinds = {s["codec_type"]: s for s in info["streams"]}
    check(set(kinds) == {"video", "audio"}, f"streams {[s['codec_type'] for s in info['streams']]}")
    video = kinds["video"]
    check(video["codec_name"] in ("vp8", "vp9") and (video["width"], video["height"]) == (640, 480),
          f"video {video}")
    duration = float(info["format"].get("duration", "nan"))
    check(abs(duration - RECORD_S) <= LENGTH_TOLERANCE, f"the container's duration is {duration} s")
    for s in info["streams"]:
        end = ends.get(s["index"], 0)
        print(f"{s['codec_type']}: {counts.get(s['index'], 0)} packets, ends at {end:.3f} s")
        check(abs(end - RECORD_S) <= LENGTH_TOLERANCE, f"the {s['codec_type']} stream lasts {end:.3f} s")
    fps = counts[video["index"]] / ends[video["index"]]
    print(f"video: {fps:.1f} frames a second")
    check(abs(fps - PROGRAM_FPS) <= 4, f"the picture has {fps:.1f} frames a second, not the program's {PROGRAM_FPS:.1f}")
    db = loudness_db(path)
    print(f"audio: mean volume {db} dB")
    check(db > -25, f"the recorded sound is not the tone's ({db} dB)")


GROUPS = {"aux": group_aux, "record": group_record}


if __name__ == "__main__":
    sys.exit(browser_test.main(GROUPS, prefix="tormeld-media-"))
