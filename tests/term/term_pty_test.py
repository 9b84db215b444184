#!/usr/bin/env python3
"""tormeld-term under a pseudo-terminal: it draws, takes keys and SGR mouse
clicks, and leaves the terminal as it found it on every way out.

    term_pty_test.py TORMELD_TERM"""
import fcntl
import math
import os
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'serve'))
from live_test import Ws  # noqa: E402

PROGRAM = None
ENTER = (b'\x1b[?1049h', b'\x1b[?25l', b'\x1b[?1006h')
LEAVE = (b'\x1b[?1049l', b'\x1b[?25h', b'\x1b[?1006l')
HALF_BLOCK = '\u2580'.encode()


def layout(columns, rows):
    """The picture's cells as the machine places them."""
    height = min(rows * 2, columns * 3 // 4, 480) & ~1
    width = min(height * 4 // 3, 640)
    return width, height, (columns - width) // 2, (rows - height // 2) // 2


def cell_of(x, y, columns, rows):
    width, height, left, top = layout(columns, rows)
    return left + x * width // 640 + 1, top + (y * height // 480) // 2 + 1


class Run:
    """The program on a fresh pseudo-terminal of columns x rows."""

    def __init__(self, columns, rows, args, cwd):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack('HHHH', rows, columns, 0, 0))
        self.before = termios.tcgetattr(self.slave)
        self.columns, self.rows = columns, rows
        self.output = bytearray()
        self.lock = threading.Lock()
        env = dict(os.environ, TERM='xterm-256color', COLORTERM='truecolor', HOME=cwd)
        slave = self.slave

        def become_terminal_owner():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen([PROGRAM] + args, stdin=slave, stdout=slave, stderr=slave, cwd=cwd,
                                        env=env, preexec_fn=become_terminal_owner, close_fds=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            ready, _, _ = select.select([self.master], [], [], 0.2)
            if not ready:
                if self.process.poll() is not None:
                    return
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                self.output += data

    def bytes(self):
        with self.lock:
            return bytes(self.output)

    def wait_for(self, test, timeout=15):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if test(self.bytes()):
                return True
            time.sleep(0.05)
        return False

    def drawing(self, timeout=15):
        """Waits until a picture of many cells is drawn; True when it is."""
        start = len(self.bytes())
        return self.wait_for(lambda b: b.count(HALF_BLOCK, start) > 200, timeout)

    def type(self, data):
        os.write(self.master, data)

    def click(self, x, y):
        column, row = cell_of(x, y, self.columns, self.rows)
        self.type(b'\x1b[<0;%d;%dM' % (column, row))
        time.sleep(0.1)
        self.type(b'\x1b[<0;%d;%dm' % (column, row))

    def end(self, timeout=20):
        """The exit status once the process ended and all it wrote was read."""
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            status = None
        self.reader.join(10)  # it stops once the process is gone and nothing is left to read
        return status

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.reader.join(2)
        os.close(self.master)
        os.close(self.slave)


class TermUnderPty(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.runs = []
        self.wav = os.path.join(self.dir.name, 'tone.wav')
        with wave.open(self.wav, 'wb') as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(22050)
            w.writeframes(b''.join(struct.pack('<h', int(12000 * math.sin(2 * math.pi * 440 * i / 22050)))
                                   for i in range(22050 * 2)))

    def tearDown(self):
        for run in self.runs:
            run.close()
        self.dir.cleanup()

    def start(self, columns, rows, args=('--mic', 'tone:1000')):
        run = Run(columns, rows, list(args), self.dir.name)
        self.runs.append(run)
        return run

    def assert_terminal_given_back(self, run, status):
        out = run.bytes()
        for seq in ENTER:
            self.assertIn(seq, out, 'the machine set the terminal up')
        for enter, leave in zip(ENTER, LEAVE):
            self.assertGreater(out.rfind(leave), out.rfind(enter), '%r not undone (exit status %s)' % (enter, status))
        after = termios.tcgetattr(run.slave)
        self.assertEqual(after[:6], run.before[:6], 'terminal modes as before')
        self.assertEqual(after[6], run.before[6], 'control characters as before')

    def past_the_title(self, run):
        self.assertTrue(run.drawing(), 'no picture: %r' % run.bytes()[-300:])
        # The settings message and the title picture each wait for a key; in
        # the analyser the key does nothing.
        for _ in range(2):
            time.sleep(0.7)
            run.type(b'x')
            self.assertTrue(run.drawing(), 'the next picture is not drawn')
        time.sleep(0.5)

    def test_menu_click_ends_the_run_at_both_sizes_with_file_and_tone(self):
        for (columns, rows), args in (((80, 24), ('--mic', 'tone:1000')), ((160, 50), ('--mic', self.wav)),
                                      ((80, 24), ('--mic', self.wav, '--colours', '256'))):
            with self.subTest(size=(columns, rows), args=args):
                run = self.start(columns, rows, args)
                self.past_the_title(run)
                run.click(316, 40)  # Exit Spectrum
                status = run.end()
                self.assertEqual(status, 0)
                self.assert_terminal_given_back(run, status)

    def test_live_page_mirrors_the_screen_and_with_control_its_keys_reach_the_program(self):
        run = self.start(80, 24, ('--mic', 'tone:1000', '--serve', '0', '--serve-control'))
        address = re.compile(rb'tormeld-term: live page at http://127\.0\.0\.1:(\d+)/')
        self.assertTrue(run.wait_for(address.search), 'no address: %r' % run.bytes()[-300:])
        ws = Ws(int(address.search(run.bytes()).group(1)))
        try:
            self.assertTrue(ws.status.startswith(b'HTTP/1.1 101'), ws.status)
            self.assertEqual(ws.message(), (1, b'control'))
            opcode, picture = ws.message()
            self.assertEqual((opcode, struct.unpack_from('<HH', picture, 4)), (2, (0, 480)), 'a whole picture first')
            # The settings message and the title wait for a key, then Escape ends the run.
            self.assertTrue(run.drawing(), 'no picture: %r' % run.bytes()[-300:])
            for key in ('x', 'x', 'Escape'):
                time.sleep(0.7)
                ws.send('key - ' + key)
            status = run.end()
        finally:
            ws.close()
        self.assertEqual(status, 0)
        self.assert_terminal_given_back(run, status)

    def test_escape_ends_the_run(self):
        run = self.start(80, 24)
        self.past_the_title(run)
        run.type(b'\x1b')
        status = run.end()
        self.assertEqual(status, 0)
        self.assert_terminal_given_back(run, status)

    def test_bar_outputs_get_every_frame_and_stdout_is_refused(self):
        bars = os.path.join(self.dir.name, 'bars.txt')
        open(bars, 'w').close()  # a regular file is written from the start
        run = self.start(80, 24, ('--mic', 'tone:1000', '--bars-out', 'ascii:' + bars))
        self.past_the_title(run)
        time.sleep(1.5)
        run.type(b'\x1b')
        status = run.end()
        self.assertEqual(status, 0)
        self.assert_terminal_given_back(run, status)
        with open(bars) as f:
            lines = f.read().splitlines()
        self.assertGreater(len(lines), 40, 'frames written to the bar output')
        last = [int(v) for v in lines[-1].split(';') if v]
        self.assertEqual(len(last), 14)
        self.assertEqual(max(last), last[6], 'the 1 kHz bar is the loudest: %s' % last)
        refused = subprocess.run([PROGRAM, '--bars-out', '-'], capture_output=True, text=True,
                                 stdin=subprocess.DEVNULL)
        self.assertEqual(refused.returncode, 2)
        self.assertIn("the terminal's picture", refused.stderr)

    def test_signals_leave_the_terminal_as_it_was(self):
        cases = (
            ('SIGTERM', lambda run: run.process.send_signal(signal.SIGTERM), 0),
            ('Ctrl+C', lambda run: run.type(b'\x03'), 0),
            ('a second Ctrl+C', lambda run: (run.type(b'\x03'), time.sleep(0.05), run.type(b'\x03')), 1),
            ('a crash', lambda run: run.process.send_signal(signal.SIGSEGV), -signal.SIGSEGV),
        )
        for name, do, want in cases:
            with self.subTest(name):
                # Two signals that arrive before the first is handled are one:
                # the second Ctrl+C is tried again when it came too soon.
                for attempt in range(3):
                    run = self.start(160, 50)
                    self.past_the_title(run)
                    do(run)
                    status = run.end()
                    self.assert_terminal_given_back(run, status)
                    if status == want or want != 1 or status != 0:
                        break
                self.assertEqual(status, want)

    def test_resize_redraws_at_the_new_size(self):
        run = self.start(80, 24)
        self.past_the_title(run)
        fcntl.ioctl(run.slave, termios.TIOCSWINSZ, struct.pack('HHHH', 50, 160, 0, 0))
        os.killpg(run.process.pid, signal.SIGWINCH)
        width, height, left, top = layout(160, 50)
        last_row = b'\x1b[%d;%dH' % (top + height // 2, left + 1)
        self.assertTrue(run.wait_for(lambda b: last_row in b, 5), 'no cell drawn at the new size')
        run.type(b'\x1b')
        self.assert_terminal_given_back(run, run.end())


if __name__ == '__main__':
    PROGRAM = sys.argv.pop(1)
    unittest.main()
