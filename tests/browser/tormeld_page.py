"""TORMELD's page as a test or a measurement drives it: start the program,
read window.tormeld, type and click on screen pixels, read the canvas."""

import json
import time

from png import read_png

SETTINGS_MESSAGE = "Error opening input file: TORMELD.INI, Now using defaults..."
PCM_ERROR = "Error trying to open PCM buffering."
KEY_WAIT_PROMPT = "Press a key or click to continue."

class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Run:
    """One browser on the site: start the program, read the report, type and click."""

    def __init__(self, browser, site):
        self.b = browser
        self.site = site

    def open_page(self, query=""):
        self.b.navigate(self.site.url + query)

    def report(self):
        return self.b.evaluate("JSON.stringify(window.tormeld)", timeout=10) and json.loads(
            self.b.evaluate("JSON.stringify(window.tormeld)"))

    def value(self, expression):
        return self.b.evaluate(f"window.tormeld.{expression}")

    def console_has(self, text):
        return self.b.evaluate(f"window.tormeld.console.includes({json.dumps(text)})")

    def canvas_box(self):
        return self.b.evaluate("(() => { const r = document.getElementById('canvas')"
                               ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")

    def client_of(self, sx, sy):
        left, top, width, height = self.canvas_box()
        return left + (sx + 0.5) * width / 640, top + (sy + 0.5) * height / 480

    def click_screen(self, sx, sy, button="left"):
        x, y = self.client_of(sx, sy)
        self.b.click(x, y, button)

    def type_char(self, ch):
        self.b.key(ch, code=f"Key{ch.upper()}" if ch.isalpha() else None, key_code=ord(ch.upper()), text=ch)

    def click_start(self, timeout=30):
        """Clicks "Click to start" and ends the title picture's hold with a key
        (which the program discards)."""
        self.b.click(20, 20)
        self.b.wait_for("window.tormeld.presents > 0 || window.tormeld.state === 'ended'", timeout=timeout)
        self.type_char("x")

    def wait_printed(self, line, timeout=30):
        self.b.wait_for(f"window.tormeld.console.includes({json.dumps(line)})", timeout=timeout)

    def start(self, expect_message=None, timeout=30, click=True):
        """Starts the program up to its first processed frame, answering the
        missing-file message; returns whether that message was printed.
        click=False: something else has started it (an Aux file)."""
        if click:
            self.click_start(timeout)
        else:
            self.b.wait_for("window.tormeld.presents > 0 || window.tormeld.state === 'ended'", timeout=timeout)
            self.type_char("x")
        self.b.wait_for(f"window.tormeld.frame > 0 || window.tormeld.console.includes({json.dumps(SETTINGS_MESSAGE)})"
                        " || window.tormeld.state === 'ended'", timeout=timeout)
        message = self.console_has(SETTINGS_MESSAGE)
        if expect_message is not None:
            check(message == expect_message,
                  "the missing-file message " + ("did not come" if expect_message else "came"))
        if message and self.value("frame") == 0:
            self.type_char("x")  # answers the message's key wait
        self.b.wait_for("window.tormeld.frame > 0", timeout=timeout)
        return message

    def text_rows_on_canvas(self):
        """The rows of the 80 x 25 text page (8 x 16 cells from screen row 40)
        that hold text, read from the page's picture (the end page may cover the canvas)."""
        return self.b.evaluate("""(() => {
            const d = window.tormeldDisplay.screen.getContext('2d').getImageData(0, 0, 640, 480).data;
            const rows = [];
            for (let r = 0; r < 25; r++) {
              let lit = 0;
              for (let y = 40 + 16 * r; y < 56 + 16 * r; y++)
                for (let x = 0; x < 640; x++) {
                  const i = 4 * (y * 640 + x);
                  if (d[i] + d[i + 1] + d[i + 2] > 300) lit++;
                }
              if (lit > 20) rows.push(r);
            }
            return rows;
          })()""")

    def prompt_on_canvas(self):
        """Whether the band under the text page (rows 440 to 479) holds a line of text."""
        return self.b.evaluate("""(() => {
            const d = window.tormeldDisplay.screen.getContext('2d').getImageData(0, 440, 640, 40).data;
            let lit = 0;
            for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 300) lit++;
            return lit > 200;
          })()""")

    def frames_after(self, count, timeout=20):
        first = self.value("frame")
        self.b.wait_for(f"window.tormeld.frame >= {first + count}", timeout=timeout)

    def collect(self, field, frames, timeout=30):
        """field of each of the next frames (every processed frame is seen at most once)."""
        values, last = [], self.value("frame")
        deadline = time.monotonic() + timeout
        while len(values) < frames:
            check(time.monotonic() < deadline, f"only {len(values)} frames in {timeout} s")
            now = json.loads(self.b.evaluate(f"JSON.stringify([window.tormeld.frame, window.tormeld.{field}])"))
            if now[0] != last:
                values.append(now[1])
                last = now[0]
            time.sleep(0.01)
        return values

    def set_aux_file(self, path):
        """Chooses a file in the page's file input, as a user picking it does."""
        node = self.b.call("Runtime.evaluate", expression="document.getElementById('aux-file')")["result"]
        self.b.call("DOM.setFileInputFiles", files=[path], objectId=node["objectId"])

    def canvas_shot(self):
        left, top, width, height = self.canvas_box()
        data = self.b.screenshot({"x": left, "y": top, "width": width, "height": height})
        return read_png(data)
