"""The sound the test sink actually mixed: a recorder of its monitor and the loudness of the
recording over time, plus where the app's own sound bank lies."""

import array
import math
import os
import subprocess
import threading
import time
import wave

from .environment import BUILD_DIR, BUS_DEADLINE, SOUNDGEN, STOP_DEADLINE, HarnessError
from .processes import stop_process_group, wait_until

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


def sounds_dir():
    return os.path.join(BUILD_DIR, "share", "lumiwand", "sounds")


def bank_files():
    """The sound bank's file names, as the built generator lists them from the one table."""
    if not SOUNDGEN or not os.access(SOUNDGEN, os.X_OK):
        raise HarnessError("LUMIWAND_SOUNDGEN=%r is not the built generator; build the "
                           "lumiwand_soundgen_tool target" % SOUNDGEN)
    done = subprocess.run([SOUNDGEN, "--list"], capture_output=True, text=True, timeout=BUS_DEADLINE)
    if done.returncode != 0 or not done.stdout.strip():
        raise HarnessError("%s --list failed (%d): %s" % (SOUNDGEN, done.returncode, done.stderr))
    return done.stdout.split()


def sound_seconds(name, directory=None):
    """Length of one sound of the bank, read from its WAV header."""
    with wave.open(os.path.join(directory or sounds_dir(), name + ".wav"), "rb") as sound:
        return sound.getnframes() / float(sound.getframerate())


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
