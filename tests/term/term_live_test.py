#!/usr/bin/env python3
"""tormeld-term hearing a private PulseAudio: an application's stream alone,
a device that never existed, and a server that comes and goes. Every server
and player started here is stopped here; no client reaches the user's server.

    term_live_test.py TORMELD_TERM

Exits 77 (skipped) when PulseAudio, pacat or sox is missing."""
import json
import os
import random
import select
import socket
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import term_pty_test  # noqa: E402
from term_pty_test import Run  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PRIVATE_AUDIO_ENV = os.path.join(HERE, '..', '..', 'tools', 'private-audio-env')
# Less sensitive than the defaults, so that a tone lights its own bar and not its neighbours.
SETTINGS = ('Graph type: 1', 'Scale: 12', 'Auxvol: 100', 'Micvol: 100', 'Window: 1', 'Barcolor: 0',
            'Peekcolor: 9', 'Gridcolor: 1', 'Label color: 9', 'Disco lights ON/OFF: 0', 'Flash type: 0',
            'Grid depth: 10', 'Grid type: 1', 'Spectrum range: 1')
TONE_BAR = {1000: 6, 250: 3}  # the bar (0-based) where each tone shows in range 1


def private_env(folder):
    """The environment tools/private-audio-env makes for FOLDER."""
    out = subprocess.run(['bash', '-c', 'source "$0" && private_audio_env "$1" && env -0', PRIVATE_AUDIO_ENV, folder],
                         check=True, capture_output=True).stdout
    return dict(item.split('=', 1) for item in out.decode().split('\0') if '=' in item)


class Server:
    """A private PulseAudio with the null sinks "test" (default output) and
    "quiet" (its monitor the default input: silence)."""

    def __init__(self, env):
        self.env = env
        self.process = subprocess.Popen(
            ['pulseaudio', '--daemonize=no', '--exit-idle-time=-1', '-n', '--load=module-native-protocol-unix',
             '--load=module-null-sink sink_name=test', '--load=module-null-sink sink_name=quiet',
             '--log-target=file:' + os.path.join(env['XDG_RUNTIME_DIR'], 'pulse.log')],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + 10
        while self.pactl('info').returncode != 0:
            if time.monotonic() > end:
                raise RuntimeError('PulseAudio did not start')
            time.sleep(0.05)
        self.pactl('set-default-sink', 'test')
        self.pactl('set-default-source', 'quiet.monitor')

    def pactl(self, *args):
        return subprocess.run(['pactl'] + list(args), env=self.env, capture_output=True, text=True, timeout=5)

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class App:
    """An application called NAME playing a steady tone into the default output."""

    def __init__(self, env, name, hz):
        self.sox = subprocess.Popen(['sox', '-n', '-r', '22050', '-c', '1', '-b', '16', '-e', 'signed', '-t', 'raw',
                                     '-', 'synth', '600', 'sine', str(hz), 'vol', '0.5'],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.pacat = subprocess.Popen(['pacat', '--raw', '--format=s16le', '--rate=22050', '--channels=1',
                                       '--latency-msec=100', '--property=application.name=' + name,
                                       '--stream-name=' + name], stdin=self.sox.stdout, env=env,
                                      stderr=subprocess.DEVNULL)
        self.sox.stdout.close()

    def stop(self):
        for p in (self.pacat, self.sox):
            p.terminate()
            p.wait(10)


class DroppingProxy:
    """Between the program and the server: the server's answers 40 ms late,
    and while `dropping` each connection cut 0.2 to 0.5 s after it opened,
    when the program's lookups of the applications' sinks are on their way."""

    def __init__(self, folder, server_socket):
        self.path = os.path.join(folder, 'proxy.sock')
        self.server_socket = server_socket
        self.dropping = True
        self.connections = 0
        self.open = True
        self.listener = socket.socket(socket.AF_UNIX)
        self.listener.bind(self.path)
        self.listener.listen(8)
        self.listener.settimeout(0.2)
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while self.open:
            try:
                client, _ = self.listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            self.connections += 1
            threading.Thread(target=self._serve, args=(client,), daemon=True).start()

    def _serve(self, client):
        upstream = socket.socket(socket.AF_UNIX)
        upstream.connect(self.server_socket)
        cut_at = time.monotonic() + random.uniform(0.2, 0.5)
        late = []  # (due, bytes) from the server
        try:
            while self.open and not (self.dropping and time.monotonic() > cut_at):
                ready, _, _ = select.select([client, upstream], [], [], 0.005)
                now = time.monotonic()
                if client in ready:
                    data = client.recv(65536)
                    if not data:
                        break
                    upstream.sendall(data)
                if upstream in ready:
                    data = upstream.recv(65536)
                    if not data:
                        break
                    late.append((now + 0.04, data))
                while late and late[0][0] <= now:
                    client.sendall(late.pop(0)[1])
        except OSError:
            pass
        client.close()
        upstream.close()

    def client_env(self, env, folder):
        """ENV with the program's client pointed here (no shared memory: file
        descriptors do not pass through)."""
        conf = os.path.join(folder, 'proxy-client.conf')
        with open(conf, 'w') as f:
            f.write('default-server = unix:%s\nautospawn = no\nenable-shm = no\nenable-memfd = no\n' % self.path)
        return dict(env, PULSE_SERVER='unix:' + self.path, PULSE_CLIENTCONFIG=conf)

    def close(self):
        self.open = False
        self.listener.close()


class TermLive(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.env = private_env(self.dir.name)
        with open(os.path.join(self.dir.name, 'TORMELD.INI'), 'w') as f:
            f.write('\n'.join(SETTINGS) + '\n')
        self.stoppers = []

    def tearDown(self):
        for stop in reversed(self.stoppers):
            try:
                stop()
            except Exception:  # noqa: BLE001 (everything is stopped, whatever failed)
                pass
        self.dir.cleanup()

    def server(self):
        server = Server(self.env)
        self.stoppers.append(server.stop)
        return server

    def app(self, name, hz, server):
        app = App(self.env, name, hz)
        self.stoppers.append(app.stop)
        end = time.monotonic() + 10
        while 'application.name = "%s"' % name not in server.pactl('list', 'sink-inputs').stdout:
            self.assertLess(time.monotonic(), end, 'no stream of %s appeared' % name)
            time.sleep(0.1)
        return app

    def start(self, args, columns=80, rows=24, env=None):
        # Run gives the program the environment of this process.
        saved = dict(os.environ)
        os.environ.clear()
        os.environ.update(env or self.env)
        try:
            run = Run(columns, rows, list(args), self.dir.name)
        finally:
            os.environ.clear()
            os.environ.update(saved)
        self.stoppers.append(run.close)
        return run

    def bars_file(self):
        path = os.path.join(self.dir.name, 'bars.json')
        open(path, 'w').close()
        return path

    def frames(self, path):
        with open(path) as f:
            lines = f.read().split('\n')[:-1]  # whole lines only
        return [json.loads(line) for line in lines if line]

    def wait_for_bars(self, path, test, timeout=15):
        """The last frame once TEST holds for its bars (or the last one seen)."""
        end = time.monotonic() + timeout
        last = None
        while time.monotonic() < end:
            frames = self.frames(path)
            if frames:
                last = frames[-1]
                if test(last['bars']):
                    return last
            time.sleep(0.2)
        return last

    def past_the_title(self, run):
        self.assertTrue(run.drawing(), 'no picture: %r' % run.bytes()[-300:])
        time.sleep(0.7)
        run.type(b'x')  # the title picture waits for a key
        time.sleep(0.5)

    def end(self, run):
        run.type(b'\x1b')
        status = run.end()
        self.assertEqual(status, 0, run.bytes()[-300:])

    def test_an_application_alone_through_its_stream_stopping(self):
        server = self.server()
        first = self.app('first', 1000, server)
        self.app('second', 250, server)
        for name, hz, other in (('first', 1000, 250), ('SECOND', 250, 1000)):
            with self.subTest(app=name):
                bars = self.bars_file()
                run = self.start(['--aux', 'app:' + name, '--bars-out', 'json:' + bars])
                self.past_the_title(run)
                loud = self.wait_for_bars(bars, lambda b: b[TONE_BAR[hz]] > 300)
                self.assertIsNotNone(loud, 'no frames')
                self.assertGreater(loud['bars'][TONE_BAR[hz]], 300, loud['bars'])
                self.assertLess(loud['bars'][TONE_BAR[other]], 100, 'the other application: %s' % loud['bars'])
                if name == 'first':
                    # The application stops: frames go on in silence; it plays again: heard again.
                    first.stop()
                    count = len(self.frames(bars))
                    quiet = self.wait_for_bars(bars, lambda b: max(b) < 50)
                    self.assertLess(max(quiet['bars']), 50, quiet['bars'])
                    time.sleep(1)
                    self.assertGreater(len(self.frames(bars)), count + 20, 'frames go on in silence')
                    self.app('first', 1000, server)
                    back = self.wait_for_bars(bars, lambda b: b[6] > 300)
                    self.assertGreater(back['bars'][6], 300, back['bars'])
                self.end(run)

    def test_connection_dropped_while_applications_are_looked_up(self):
        # Lookups on their way when the connection drops are let go (a
        # sanitizer build ends with a leak report and a failing status when
        # not); the program reconnects each time and hears the application.
        server = self.server()
        for _ in range(8):
            self.app('first', 1000, server)
        proxy = DroppingProxy(self.dir.name, os.path.join(self.env['XDG_RUNTIME_DIR'], 'pulse', 'native'))
        self.stoppers.append(proxy.close)
        bars = self.bars_file()
        env = proxy.client_env(self.env, self.dir.name)
        # The sanitizers' suppressions of libpulse's allocations would hide
        # ours made in its callbacks; tormeld-term leaves none of libpulse's.
        env['LSAN_OPTIONS'] = 'print_suppressions=0'
        run = self.start(['--aux', 'app:first', '--bars-out', 'json:' + bars], env=env)
        self.past_the_title(run)
        end = time.monotonic() + 30
        while proxy.connections < 12 and time.monotonic() < end:
            time.sleep(0.2)
        self.assertGreaterEqual(proxy.connections, 12, 'the program connects again after each drop')
        proxy.dropping = False
        heard = self.wait_for_bars(bars, lambda b: b[6] > 300)
        self.assertGreater(heard['bars'][6], 300, heard['bars'])
        self.end(run)

    def test_a_stuck_server_holds_neither_start_nor_shutdown(self):
        # The server stops answering (SIGSTOP) while heard, then at start: the
        # run ends at once on Escape and the settings are written.
        server = self.server()
        self.app('first', 1000, server)
        settings = os.path.join(self.dir.name, 'TORMELD.INI')
        with open(settings) as f:
            lines = f.read()
        for stuck_at_start in (False, True):
            with self.subTest(stuck_at_start=stuck_at_start):
                if stuck_at_start:
                    server.process.send_signal(signal.SIGSTOP)
                bars = self.bars_file()
                run = self.start(['--aux', 'app:first', '--bars-out', 'json:' + bars])
                self.past_the_title(run)
                if not stuck_at_start:
                    heard = self.wait_for_bars(bars, lambda b: b[6] > 300)
                    self.assertGreater(heard['bars'][6], 300, heard['bars'])
                    server.process.send_signal(signal.SIGSTOP)
                time.sleep(1)
                os.remove(settings)
                asked = time.monotonic()
                self.end(run)
                self.assertLess(time.monotonic() - asked, 10)
                self.assertTrue(os.path.exists(settings), 'settings written')
                server.process.send_signal(signal.SIGCONT)
                with open(settings, 'w') as f:
                    f.write(lines)

    def test_a_rendered_input_beside_a_live_one(self):
        server = self.server()
        self.app('first', 1000, server)
        bars = self.bars_file()
        run = self.start(['--mic', 'tone:250', '--aux', 'app:first', '--bars-out', 'json:' + bars])
        self.past_the_title(run)
        both = self.wait_for_bars(bars, lambda b: b[3] > 300 and b[6] > 300)
        self.assertGreater(min(both['bars'][3], both['bars'][6]), 300, both['bars'])
        self.end(run)

    def test_no_server_at_start_then_one(self):
        # Silence frames at the block rate while no server answers; heard
        # about a second after one starts.
        bars = self.bars_file()
        run = self.start(['--aux', 'app:first', '--bars-out', 'json:' + bars])
        self.past_the_title(run)
        time.sleep(2)
        frames = self.frames(bars)
        self.assertGreater(len(frames), 30, 'frames in silence')
        self.assertLess(max(frames[-1]['bars']), 50)
        server = self.server()
        self.app('first', 1000, server)
        heard = self.wait_for_bars(bars, lambda b: b[6] > 300)
        self.assertGreater(heard['bars'][6], 300, heard['bars'])
        # The server goes: silence, and the program still ends at once on Escape.
        server.stop()
        quiet = self.wait_for_bars(bars, lambda b: max(b) < 50)
        self.assertLess(max(quiet['bars']), 50, quiet['bars'])
        self.end(run)

    def test_sources_that_cannot_be_recorded_are_one_line(self):
        self.server()
        cases = (
            (['--mic', 'No Such Device'], "tormeld-term: no capture device 'No Such Device' "
                                          "(see tormeld-term --list-devices)"),
            (['--aux', 'app:'], "tormeld-term: --aux app: needs an application's name"),
            (['--mic', 'missing.wav'], "tormeld-term: --mic: cannot read sound file 'missing.wav'"),
        )
        for args, line in cases:
            with self.subTest(args=args):
                run = self.start(args)
                status = run.end()
                self.assertEqual(status, 2)
                self.assertIn(line.encode(), run.bytes())
                self.assertNotIn(b'\x1b[?1049h', run.bytes(), 'the terminal was not taken')

    def test_list_devices(self):
        server = self.server()
        self.app('first', 1000, server)
        listed = subprocess.run([term_pty_test.PROGRAM, '--list-devices'], env=self.env, capture_output=True,
                                text=True, timeout=10, stdin=subprocess.DEVNULL)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertIn('  app:first', listed.stdout)
        self.assertIn('Default Aux: ', listed.stdout)
        server.stop()
        listed = subprocess.run([term_pty_test.PROGRAM, '--list-devices'], env=self.env, capture_output=True,
                                text=True, timeout=10, stdin=subprocess.DEVNULL)
        self.assertEqual(listed.returncode, 1)
        self.assertEqual(listed.stderr, 'tormeld-term: cannot list audio devices: no sound server answers\n')


if __name__ == '__main__':
    term_pty_test.PROGRAM = sys.argv.pop(1)
    for tool in ('pulseaudio', 'pactl', 'pacat', 'sox'):
        if shutil.which(tool) is None:
            print('skipped: %s is not installed' % tool)
            sys.exit(77)
    unittest.main()
