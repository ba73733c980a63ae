"""Drives the real Lumiwand binary against real desktop parts.

The display (Xvfb) and the sound server (PulseAudio with a null sink) are started by
scripts/test-env.sh before the suites run; this module adds what each suite needs on top: a
private session bus with the accessibility bus, the app itself (optionally inside umockdev-run
and with stand-in programs first on PATH), a recorder of the null sink's monitor, and real
clicks at the screen position that the accessibility tree reports.

Every wait is bounded by a generous deadline: the suites run on small, busy machines, so the
checks look for what happened, never for how fast.
"""

import array
import atexit
import math
import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import warnings
import wave

BIN = os.environ.get("LUMIWAND_BIN", "")
BUILD_DIR = os.environ.get("LUMIWAND_BUILD_DIR", "")
SOURCE_DIR = os.environ.get("LUMIWAND_SOURCE_DIR", "")

DEFAULT_MAILBOX = "reports@lumiwand.example"

# Deadlines, in seconds. Generous on purpose: a loaded 2-core box can stall for a while.
START_DEADLINE = 30.0
EVENT_DEADLINE = 15.0
STOP_DEADLINE = 5.0
BUS_DEADLINE = 10.0
WIDGET_DEADLINE = 20.0

STDERR_TAIL_LINES = 40

# The sink is recorded as the sound server mixes it: 16-bit little-endian stereo at 48 kHz.
RATE = 48000
CHANNELS = 2
BYTES_PER_SAMPLE = 2
BYTES_PER_SECOND = RATE * CHANNELS * BYTES_PER_SAMPLE
WINDOW_SECONDS = 0.01
WINDOW_FRAMES = int(RATE * WINDOW_SECONDS)
FULL_SCALE = 32768.0
# A 10 ms window counts as sounding above this RMS (relative to full scale, about -54 dBFS);
# the null sink's silence is exact zeros, so anything the app plays clears it easily.
SOUND_THRESHOLD = 0.002

# What the app writes in front of each system-log line on standard error.
SYSTEM_LOG_PREFIX = "lumiwand: "


class HarnessError(AssertionError):
    """A precondition of the harness failed; the message says what and how to fix it."""


def require_environment():
    """Fails with a clear message when the real parts of scripts/test-env.sh are missing."""
    missing = [name for name in ("DISPLAY", "LUMIWAND_TEST_SINK", "XDG_RUNTIME_DIR")
               if not os.environ.get(name)]
    if missing:
        raise HarnessError(
            "missing %s: run the end-to-end suites through scripts/test, or first "
            "`source scripts/test-env.sh; lumiwand_env_start` in the same shell" % ", ".join(missing))
    if not BIN or not os.access(BIN, os.X_OK):
        raise HarnessError("LUMIWAND_BIN=%r is not an executable app; build the `lumiwand` target" % BIN)


def sounds_dir():
    return os.path.join(BUILD_DIR, "share", "lumiwand", "sounds")


def sound_seconds(name, directory=None):
    """Length of one sound of the bank, read from its WAV header."""
    with wave.open(os.path.join(directory or sounds_dir(), name + ".wav"), "rb") as sound:
        return sound.getnframes() / float(sound.getframerate())


def app_version():
    """The version the app reports for itself (the last word of --version)."""
    result = subprocess.run([BIN, "--version"], capture_output=True, text=True, timeout=EVENT_DEADLINE,
                            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    words = (result.stdout + result.stderr).split()
    if result.returncode != 0 or not words:
        raise HarnessError("`lumiwand --version` failed (%s): %r" % (result.returncode, result.stdout + result.stderr))
    return words[-1]


def wait_until(predicate, deadline, interval=0.05):
    """Polls predicate until it returns something truthy or the deadline (seconds) passes."""
    end = time.monotonic() + deadline
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() >= end:
            return result
        time.sleep(interval)


def stop_process_group(process, deadline=STOP_DEADLINE):
    """SIGTERM to the group this harness started, a bounded wait, then SIGKILL."""
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        process.wait(timeout=deadline)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait(timeout=deadline)


# ---------------------------------------------------------------------------------------------
# Buses: a private session bus and the accessibility bus on top of it.


class AccessibilityBus:
    """A session bus of our own plus the AT-SPI bus launcher, so Qt exposes its widgets.

    The test process itself talks to the same accessibility bus, so start this before the
    first use of pyatspi (its address is fixed when pyatspi first connects).
    """

    def __init__(self):
        self.session = None
        self.launcher = None
        self.session_address = ""
        self.a11y_address = ""

    def start(self):
        self.session = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True, text=True)
        self.session_address = self.session.stdout.readline().strip()
        if not self.session_address:
            raise HarnessError("dbus-daemon --session printed no address")
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.session_address)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        self.launcher = subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.a11y_address = wait_until(lambda: self._query_address(env), BUS_DEADLINE, 0.1)
        if not self.a11y_address:
            raise HarnessError("the accessibility bus launcher did not answer org.a11y.Bus.GetAddress")
        # pyatspi in this process and Qt in the app must meet on this bus, not on one that a
        # previous suite left in the X root window's AT_SPI_BUS property.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.session_address
        os.environ["AT_SPI_BUS_ADDRESS"] = self.a11y_address
        return self

    @staticmethod
    def _query_address(env):
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
             "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
            env=env, capture_output=True, text=True, timeout=BUS_DEADLINE)
        return result.stdout.strip() if result.returncode == 0 else ""

    def environment(self):
        # Qt finds the accessibility bus through org.a11y.Bus on the session bus.
        return {
            "DBUS_SESSION_BUS_ADDRESS": self.session_address,
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        }

    def stop(self):
        stop_process_group(self.launcher)
        stop_process_group(self.session)
        if self.session is not None:
            self.session.stdout.close()


_shared_bus = None


def shared_accessibility_bus():
    """The one accessibility bus of this test process, started on first use.

    pyatspi connects once per process and cannot move to another bus, so every suite loaded
    into one interpreter shares the bus; it is stopped when the interpreter exits.
    """
    global _shared_bus
    if _shared_bus is None:
        _shared_bus = AccessibilityBus().start()
        atexit.register(_shared_bus.stop)
    return _shared_bus


# ---------------------------------------------------------------------------------------------
# Stand-ins and device descriptions the tests write.


def write_recording_xdg_open(directory, record_file):
    """Puts an executable `xdg-open` into directory that appends its argument to record_file."""
    path = os.path.join(directory, "xdg-open")
    with open(path, "w", encoding="utf-8") as script:
        script.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\n" % record_file)
    os.chmod(path, 0o755)
    return path


def umockdev_description(devices):
    """Text of a umockdev device file: devices is a list of (sysfs path, subsystem, {attr: value}).

    Paths are under /sys without the /sys prefix, e.g. /devices/platform/applesmc.768. Each
    attribute ends in a newline, as the kernel writes them.
    """
    blocks = []
    for path, subsystem, attributes in devices:
        lines = ["P: %s" % path]
        if subsystem:
            lines.append("E: SUBSYSTEM=%s" % subsystem)
        for name, value in attributes.items():
            lines.append("A: %s=%s\\n" % (name, value))
        blocks.append("\n".join(lines) + "\n")
    return "\n".join(blocks)


def dmi_device(product_name):
    return ("/devices/virtual/dmi/id", "dmi", {"product_name": product_name})


def applesmc_device(x, y, z):
    return ("/devices/platform/applesmc.768", "platform", {"position": "(%d,%d,%d)" % (x, y, z)})


APPLESMC_DEVICE_PATH = "sys/devices/platform/applesmc.768"


def keyboard_led_device(brightness, max_brightness, name="smc::kbd_backlight"):
    """A keyboard backlight LED under applesmc, as Intel MacBooks have it."""
    return ("/devices/platform/applesmc.768/leds/%s" % name, "leds",
            {"brightness": str(brightness), "max_brightness": str(max_brightness)})


# ---------------------------------------------------------------------------------------------
# The app.


class Line:
    __slots__ = ("index", "time", "text")

    def __init__(self, index, when, text):
        self.index = index
        self.time = when
        self.text = text

    def __repr__(self):
        return "Line(%d, %r)" % (self.index, self.text)


class _StreamCapture(threading.Thread):
    """Copies one output stream of the app to a file and keeps each line with its arrival time."""

    def __init__(self, stream, path):
        super().__init__(daemon=True)
        self.stream = stream
        self.path = path
        self.lines = []
        self.lock = threading.Lock()

    def run(self):
        with open(self.path, "w", encoding="utf-8", errors="replace") as sink:
            for raw in iter(self.stream.readline, b""):
                text = raw.decode("utf-8", errors="replace").rstrip("\n")
                sink.write(text + "\n")
                sink.flush()
                with self.lock:
                    self.lines.append(Line(len(self.lines), time.monotonic(), text))

    def snapshot(self):
        with self.lock:
            return list(self.lines)


class App:
    """One run of the real app, its output captured to files under workdir."""

    def __init__(self, workdir, args=(), verbose=True, env=None, umockdev_file=None,
                 path_prefix=None, bus=None, command_prefix=()):
        self.workdir = workdir
        self.args = list(args)
        self.verbose = verbose
        self.extra_env = dict(env or {})
        self.umockdev_file = umockdev_file
        self.path_prefix = path_prefix
        self.bus = bus
        # Runs in front of everything else, e.g. setpriv to start the app with fewer powers.
        self.command_prefix = list(command_prefix)
        self.process = None
        self.started_at = None
        self.stdout_path = os.path.join(workdir, "app.stdout")
        self.stderr_path = os.path.join(workdir, "app.stderr")
        self._out = None
        self._err = None

    def command(self):
        command = [BIN] + (["--verbose"] if self.verbose else []) + self.args
        if self.umockdev_file:
            command = ["umockdev-run", "--device", self.umockdev_file, "--"] + command
        return self.command_prefix + command

    def environment(self):
        env = dict(os.environ)
        env.setdefault("QT_QPA_PLATFORM", "xcb")
        env.pop("AT_SPI_BUS_ADDRESS", None)
        if self.bus is not None:
            env.update(self.bus.environment())
        if self.path_prefix:
            env["PATH"] = self.path_prefix + os.pathsep + env.get("PATH", "")
        env.update(self.extra_env)
        return env

    def start(self):
        self.process = subprocess.Popen(
            self.command(), env=self.environment(), cwd=self.workdir, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        self.started_at = time.monotonic()
        self._out = _StreamCapture(self.process.stdout, self.stdout_path)
        self._err = _StreamCapture(self.process.stderr, self.stderr_path)
        self._out.start()
        self._err.start()
        return self

    def stop(self):
        stop_process_group(self.process)
        for capture in (self._out, self._err):
            if capture is not None:
                capture.join(timeout=STOP_DEADLINE)
                capture.stream.close()

    def running(self):
        return self.process is not None and self.process.poll() is None

    def pids(self):
        """The app's process and its descendants (umockdev-run runs the app as a child)."""
        if self.process is None:
            return set()
        found, queue = set(), [self.process.pid]
        while queue:
            pid = queue.pop()
            found.add(pid)
            try:
                for task in os.listdir("/proc/%d/task" % pid):
                    with open("/proc/%d/task/%s/children" % (pid, task)) as children:
                        queue += [int(child) for child in children.read().split()]
            except OSError:
                continue
        return found

    def app_pid(self):
        """The pid of the lumiwand process itself (not of umockdev-run or setpriv around it)."""
        target = os.path.realpath(BIN)
        for pid in sorted(self.pids()):
            try:
                if os.path.realpath("/proc/%d/exe" % pid) == target:
                    return pid
            except OSError:
                continue
        return None

    def app_environment(self):
        """The environment the lumiwand process was started with, as it sees it."""
        pid = wait_until(self.app_pid, START_DEADLINE)
        if pid is None:
            raise AssertionError("no lumiwand process under %s\n%s" % (self.command(), self.stderr_tail()))
        with open("/proc/%d/environ" % pid, "rb") as source:
            entries = source.read().split(b"\0")
        pairs = [entry.decode("utf-8", "replace").split("=", 1) for entry in entries if b"=" in entry]
        return dict(pairs)

    def umockdev_dir(self):
        """The testbed umockdev-run made for this run: its files are the app's /sys."""
        testbed = self.app_environment().get("UMOCKDEV_DIR", "")
        if not testbed or not os.path.isdir(testbed):
            raise HarnessError("the app runs without a umockdev testbed (UMOCKDEV_DIR=%r)" % testbed)
        return testbed

    def stderr_lines(self):
        return self._err.snapshot() if self._err else []

    def system_log_lines(self, after=-1, before=None):
        """The system-log lines (stderr lines with the log's prefix) between two indexes,
        each as a Line whose text is the logged text without the prefix."""
        found = []
        for line in self.stderr_lines():
            if line.index > after and (before is None or line.index < before) \
                    and line.text.startswith(SYSTEM_LOG_PREFIX):
                found.append(Line(line.index, line.time, line.text[len(SYSTEM_LOG_PREFIX):]))
        return found

    def stdout_lines(self):
        return self._out.snapshot() if self._out else []

    def stderr_tail(self, count=STDERR_TAIL_LINES):
        """The last lines of stderr, runs of one repeated line folded into one with a count."""
        runs = []
        for line in self.stderr_lines():
            if runs and runs[-1][0] == line.text:
                runs[-1][1] += 1
            else:
                runs.append([line.text, 1])
        runs = runs[-count:]
        state = "running" if self.running() else "exited with %s" % (
            self.process.returncode if self.process else "never started")
        return "app %s; stderr tail (%s):\n%s" % (
            state, self.stderr_path, "\n".join(
                "    " + text + ("    [x%d]" % repeats if repeats > 1 else "") for text, repeats in runs))

    def find_lines(self, pattern, after=-1):
        """Lines of stderr (index > after) that match the regular expression pattern."""
        regex = re.compile(pattern)
        return [line for line in self.stderr_lines() if line.index > after and regex.search(line.text)]

    def wait_for_line(self, pattern, deadline=EVENT_DEADLINE, after=-1):
        """The first stderr line after index `after` matching pattern; fails with the tail."""
        exited = object()

        def probe():
            return self.find_lines(pattern, after) or (exited if not self.running() else None)

        found = wait_until(probe, deadline)
        if found is exited:
            # No point waiting for a dead app; let its last lines drain, then look once more.
            for capture in (self._out, self._err):
                capture.join(timeout=STOP_DEADLINE)
            found = self.find_lines(pattern, after)
        if not found:
            raise AssertionError("expected a stderr line matching %r within %.0f s; none came.\n%s"
                                 % (pattern, deadline, self.stderr_tail()))
        return found[0]


# ---------------------------------------------------------------------------------------------
# The sound server of scripts/test-env.sh, taken down and brought back as that script starts it.

SOUND_SERVER_DEADLINE = 10.0


def sound_server_running():
    return subprocess.run(["pactl", "info"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          timeout=SOUND_SERVER_DEADLINE).returncode == 0


def _own_sound_server():
    """Fails unless the server the tests reach is the private one of scripts/test-env.sh: without
    PULSE_RUNTIME_PATH, `pulseaudio --kill` would reach for the user's own."""
    runtime = os.environ.get("PULSE_RUNTIME_PATH", "")
    if not runtime or not runtime.startswith(os.environ.get("XDG_RUNTIME_DIR", "\0")):
        raise HarnessError("PULSE_RUNTIME_PATH=%r is not the test sound server's; run through "
                           "scripts/test or after `lumiwand_env_start`" % runtime)


def kill_sound_server():
    """Stops the test sound server the way a crash would leave its clients: all at once."""
    _own_sound_server()
    subprocess.run(["pulseaudio", "--kill"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=SOUND_SERVER_DEADLINE)
    if not wait_until(lambda: not sound_server_running(), SOUND_SERVER_DEADLINE, 0.1):
        raise HarnessError("the sound server still answers after `pulseaudio --kill`")


def start_sound_server():
    """Starts the sound server exactly as scripts/test-env.sh does: the same null sink as default,
    its log beside the script's, and a reader on the sink's monitor (without one the null sink's
    clock runs erratically). The reader ends by itself when the server is stopped."""
    _own_sound_server()
    if sound_server_running():
        return
    sink = os.environ["LUMIWAND_TEST_SINK"]
    log = os.path.join(os.path.dirname(os.environ["XDG_RUNTIME_DIR"]), "pulse.log")
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    subprocess.run(
        ["pulseaudio", "--daemonize=yes", "--exit-idle-time=-1", "--disallow-exit", "-n",
         "--load=module-native-protocol-unix",
         "--load=module-null-sink sink_name=%s rate=48000 channels=2" % sink,
         "--log-target=file:" + log],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=SOUND_SERVER_DEADLINE)
    if not wait_until(sound_server_running, SOUND_SERVER_DEADLINE, 0.1):
        raise HarnessError("the sound server did not come back; see " + log)
    subprocess.run(["pactl", "set-default-sink", sink], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=SOUND_SERVER_DEADLINE)
    # Left behind like the script's own reader, so nothing here waits for it.
    subprocess.run(["sh", "-c", 'parec -d "$1.monitor" --latency-msec=10 >/dev/null 2>&1 &', "sh", sink],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   start_new_session=True, timeout=SOUND_SERVER_DEADLINE)


# ---------------------------------------------------------------------------------------------
# The sound the sink actually mixed.


class Recorder:
    """Records the test sink's monitor with parec while the app runs."""

    def __init__(self, path):
        self.path = path
        self.process = None
        self.thread = None
        self.first_chunk_time = None
        self.first_chunk_bytes = 0
        self.total_bytes = 0

    def start(self):
        sink = os.environ["LUMIWAND_TEST_SINK"]
        self.process = subprocess.Popen(
            ["parec", "-d", sink + ".monitor", "--format=s16le", "--rate=%d" % RATE,
             "--channels=%d" % CHANNELS, "--latency-msec=10", "--raw"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
        self.thread = threading.Thread(target=self._drain, daemon=True)
        self.thread.start()
        if not wait_until(lambda: self.first_chunk_time is not None, BUS_DEADLINE):
            self.stop()
            raise HarnessError("parec delivered no sound data from %s.monitor" % sink)
        return self

    def _drain(self):
        with open(self.path, "wb") as sink:
            while True:
                chunk = self.process.stdout.read1(65536)
                if not chunk:
                    return
                if self.first_chunk_time is None:
                    self.first_chunk_time = time.monotonic()
                    self.first_chunk_bytes = len(chunk)
                sink.write(chunk)
                self.total_bytes += len(chunk)

    def stop(self):
        stop_process_group(self.process)
        if self.thread is not None:
            self.thread.join(timeout=STOP_DEADLINE)
            self.process.stdout.close()
        return self.recording()

    def recording(self):
        # The first chunk was captured as it arrived, so the recording starts that long before.
        start = (self.first_chunk_time or time.monotonic()) - self.first_chunk_bytes / BYTES_PER_SECOND
        with open(self.path, "rb") as source:
            data = source.read()
        return Recording(data, start)


class Recording:
    """RMS per 10 ms window of a stereo s16le recording whose first frame was at start_time."""

    def __init__(self, data, start_time):
        self.start_time = start_time
        samples = array.array("h")
        usable = len(data) - len(data) % (BYTES_PER_SAMPLE * CHANNELS)
        samples.frombytes(data[:usable])
        if samples.itemsize != BYTES_PER_SAMPLE:
            raise HarnessError("unexpected sample size %d" % samples.itemsize)
        per_window = WINDOW_FRAMES * CHANNELS
        self.rms = []
        for offset in range(0, len(samples) - per_window + 1, per_window):
            window = samples[offset:offset + per_window]
            power = sum(value * value for value in window) / per_window
            self.rms.append(math.sqrt(power) / FULL_SCALE)

    @property
    def end_time(self):
        return self.start_time + len(self.rms) * WINDOW_SECONDS

    def _span(self, t1, t2):
        first = max(0, int((t1 - self.start_time) / WINDOW_SECONDS))
        last = min(len(self.rms), int(math.ceil((t2 - self.start_time) / WINDOW_SECONDS)))
        return first, last

    def window_time(self, index):
        return self.start_time + index * WINDOW_SECONDS

    def covers(self, t1, t2):
        return self.start_time <= t1 and t2 <= self.end_time

    def onsets(self, threshold=SOUND_THRESHOLD, min_silence=0.05):
        """Times at which sound begins after at least min_silence seconds of quiet."""
        quiet_needed = max(1, int(min_silence / WINDOW_SECONDS))
        onsets, quiet_run = [], quiet_needed
        for index, value in enumerate(self.rms):
            if value >= threshold:
                if quiet_run >= quiet_needed:
                    onsets.append(self.window_time(index))
                quiet_run = 0
            else:
                quiet_run += 1
        return onsets

    def first_sound(self, after, threshold=SOUND_THRESHOLD):
        first, _ = self._span(after, self.end_time)
        for index in range(first, len(self.rms)):
            if self.rms[index] >= threshold:
                return self.window_time(index)
        return None

    def sound_present(self, t1, t2, threshold=SOUND_THRESHOLD):
        """True when at least one window between t1 and t2 sounds."""
        first, last = self._span(t1, t2)
        return any(value >= threshold for value in self.rms[first:last])

    def sounding_fraction(self, t1, t2, threshold=SOUND_THRESHOLD):
        first, last = self._span(t1, t2)
        span = self.rms[first:last]
        return sum(1 for value in span if value >= threshold) / len(span) if span else 0.0

    def longest_gap(self, t1, t2, threshold=SOUND_THRESHOLD):
        """The longest run of quiet between t1 and t2, in seconds."""
        first, last = self._span(t1, t2)
        longest = run = 0
        for value in self.rms[first:last]:
            run = run + 1 if value < threshold else 0
            longest = max(longest, run)
        return longest * WINDOW_SECONDS

    def quiet(self, t1, t2, threshold=SOUND_THRESHOLD):
        first, last = self._span(t1, t2)
        return last > first and all(value < threshold for value in self.rms[first:last])

    def quiet_after(self, t, threshold=SOUND_THRESHOLD):
        """True when nothing sounds from t to the end of the recording."""
        return self.quiet(t, self.end_time, threshold)

    def mean_rms(self, t1, t2):
        first, last = self._span(t1, t2)
        span = self.rms[first:last]
        return sum(span) / len(span) if span else 0.0

    def describe(self, t1, t2, origin=None):
        """A compact picture of the loudness between t1 and t2 for failure messages."""
        origin = self.start_time if origin is None else origin
        first, last = self._span(t1, t2)
        cells = []
        step = 10  # one cell per 100 ms
        for index in range(first, last, step):
            span = self.rms[index:index + step]
            cells.append("%+.1f:%.4f" % (self.window_time(index) - origin, max(span) if span else 0))
        return "recording %.2f..%.2f s (peak RMS per 100 ms): %s" % (
            t1 - origin, t2 - origin, " ".join(cells))


# ---------------------------------------------------------------------------------------------
# Widgets, found over AT-SPI and clicked for real with xdotool.


class Widgets:
    """Finds the controls of one running app in the accessibility tree by name and role."""

    def __init__(self, app):
        # The test runner resets warning filters per test; pyatspi's own calls into deprecated
        # libatspi interfaces would bury the real output.
        warnings.filterwarnings("ignore", category=DeprecationWarning)
        warnings.filterwarnings("ignore", category=ImportWarning)
        import pyatspi  # imported late: AccessibilityBus.start() must have chosen the bus
        self.pyatspi = pyatspi
        self.app = app

    def _application(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        pids = self.app.pids()
        for index in range(desktop.childCount):
            child = desktop.getChildAtIndex(index)
            try:
                if child is not None and child.get_process_id() in pids:
                    child.clearCache()
                    return child
            except Exception:  # an app that has just gone away
                continue
        return None

    def _walk(self, node, depth=0):
        if node is None or depth > 30:
            return
        yield node
        for index in range(node.childCount):
            yield from self._walk(node.getChildAtIndex(index), depth + 1)

    def _search(self, name, role, window):
        application = self._application()
        if application is None:
            return None
        roots = [application]
        if window is not None:
            roots = [application.getChildAtIndex(index) for index in range(application.childCount)]
            roots = [root for root in roots if root is not None and root.name == window]
        for root in roots:
            for node in self._walk(root):
                try:
                    if (name is None or node.name == name) and (role is None or node.getRoleName() == role):
                        return node
                except Exception:  # a node that vanished while we walked
                    continue
        return None

    def find(self, name=None, role=None, window=None, deadline=WIDGET_DEADLINE):
        """The first control with that accessible name (and role, inside that window)."""
        found = wait_until(lambda: self._search(name, role, window), deadline, 0.2)
        if found is None:
            raise AssertionError("no accessible %s named %r%s in the app within %.0f s; tree:\n%s" % (
                role or "control", name, " in window %r" % window if window else "", deadline,
                self.dump()))
        return found

    def dump(self, limit=80):
        application = self._application()
        if application is None:
            return "    (the app is not on the accessibility bus)"
        rows = []
        for node in self._walk(application):
            rows.append("    %s %r" % (node.getRoleName(), node.name))
            if len(rows) >= limit:
                break
        return "\n".join(rows)

    def refresh(self, node):
        node.clearCache()
        return node

    def text(self, node):
        """The text a field shows (or the name, for controls without a text interface)."""
        self.refresh(node)
        try:
            text = node.queryText()
            return text.getText(0, text.characterCount)
        except NotImplementedError:
            return node.name

    def name(self, node):
        return self.refresh(node).name

    def _state(self, node, state):
        return self.refresh(node).getState().contains(state)

    def enabled(self, node):
        return self._state(node, self.pyatspi.STATE_ENABLED)

    def checked(self, node):
        return (self._state(node, self.pyatspi.STATE_CHECKED)
                or self._state(node, self.pyatspi.STATE_PRESSED))

    def showing(self, node):
        return self._state(node, self.pyatspi.STATE_SHOWING)

    def center(self, node):
        extents = self.refresh(node).queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        if extents.width <= 0 or extents.height <= 0:
            raise AssertionError("control %r has no area on screen: %r" % (node.name, extents))
        return extents.x + extents.width // 2, extents.y + extents.height // 2

    def click(self, node):
        """A real mouse click in the middle of the control, through the X server."""
        x, y = self.center(node)
        # `mousemove --sync` waits forever when the pointer is already there, so move, confirm
        # the position ourselves, then click.
        subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True, timeout=EVENT_DEADLINE)
        where = "x:%d y:%d " % (x, y)
        if not wait_until(lambda: subprocess.run(
                ["xdotool", "getmouselocation"], capture_output=True, text=True,
                timeout=EVENT_DEADLINE).stdout.startswith(where), EVENT_DEADLINE, 0.05):
            raise AssertionError("the pointer did not reach %d,%d" % (x, y))
        subprocess.run(["xdotool", "click", "1"], check=True, timeout=EVENT_DEADLINE)
        return x, y

    def wait_for(self, predicate, description, deadline=WIDGET_DEADLINE):
        """Polls predicate() over the tree; fails saying what was expected and what was seen."""
        seen = []

        def probe():
            ok, observed = predicate()
            seen[:] = [observed]
            return ok

        if not wait_until(probe, deadline, 0.2):
            raise AssertionError("expected %s within %.0f s; saw %r" % (
                description, deadline, seen[0] if seen else None))


# ---------------------------------------------------------------------------------------------
# The report address, computed independently of the app.

_UNRESERVED = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~")


def percent_escape(text):
    return "".join(chr(byte) if byte in _UNRESERVED else "%%%02X" % byte
                   for byte in text.encode("utf-8"))


def report_address(status_text, mailbox=DEFAULT_MAILBOX):
    return ("mailto:" + mailbox + "?subject=Lumiwand%20Error%20Report&body="
            + percent_escape(status_text))


# ---------------------------------------------------------------------------------------------
# A base for suites: a work directory, the bus, and cleanup of everything started.


class Session:
    """Everything one suite starts, stopped in reverse order by close()."""

    def __init__(self, name, accessibility=True):
        require_environment()
        self.workdir = tempfile.mkdtemp(prefix="lumiwand-e2e-%s-" % name)
        self.bus = shared_accessibility_bus() if accessibility else None
        self._to_stop = []

    def widgets(self, app):
        return Widgets(app)

    def path(self, name):
        return os.path.join(self.workdir, name)

    def write(self, name, text):
        path = self.path(name)
        with open(path, "w", encoding="utf-8") as target:
            target.write(text)
        return path

    def recording_xdg_open(self):
        """A folder holding a stand-in xdg-open, to put first on PATH, and the file it appends
        every address it is handed to."""
        stand_ins = self.path("bin")
        os.mkdir(stand_ins)
        opened = self.path("xdg-open.log")
        write_recording_xdg_open(stand_ins, opened)
        return stand_ins, opened

    def app(self, **kwargs):
        kwargs.setdefault("bus", self.bus)
        app = App(tempfile.mkdtemp(dir=self.workdir, prefix="run-"), **kwargs)
        self._to_stop.append(app)
        return app

    def recorder(self):
        recorder = Recorder(tempfile.mktemp(dir=self.workdir, prefix="sink-", suffix=".raw"))
        self._to_stop.append(recorder)
        return recorder

    def close(self):
        for item in reversed(self._to_stop):
            item.stop()
        if os.environ.get("LUMIWAND_E2E_KEEP"):
            print("kept e2e work directory", self.workdir)
        else:
            shutil.rmtree(self.workdir, ignore_errors=True)
