"""Records the test sink's monitor with parec into memory, noting when each piece arrived.

The null sink runs on the system's monotonic clock, so the earliest-arriving pieces pin down
when the sink mixed each recorded frame: (arrival - frames so far / rate) is smallest for the
pieces that waited least. Taken over the pieces around a frame (the sink may rewind or drop
now and then, so not over the whole run), that smallest value places the frame on
time.monotonic(), the clock of the events it answers, without the capture's own delay.

An idle null sink mixes seconds ahead and rewinds when a stream joins; a silent stream with a
10 ms buffer, kept playing for the whole capture, holds it to 10 ms blocks throughout, as a
sound card's period would.
"""

import bisect

import array
import os
import subprocess
import threading
import time

RATE = 48000
CHANNELS = 2
BYTES_PER_FRAME = 2 * CHANNELS
FULL_SCALE = 32768
# A sample at or above this (about -60 dBFS) is sound; the null sink's silence is exact zeros.
AUDIBLE_LEVEL = 0.001
READ_BYTES = 4096
START_DEADLINE = 10.0
# Arrivals this far (in frames) either side of a frame place it on the clock.
CLOCK_WINDOW_FRAMES = 2 * RATE


class SinkCapture:
    def __init__(self, sink=None):
        self.sink = sink or os.environ["LUMIWAND_TEST_SINK"]
        self.samples = array.array("h")
        self.arrival_frames = []  # frames recorded when each piece arrived ...
        self.arrival_origins = []  # ... and (arrival - those frames / rate)
        self.lock = threading.Lock()
        self.process = None
        self.pin = None
        self.thread = None

    def start(self):
        self.pin = subprocess.Popen(
            ["pacat", "--playback", "-d", self.sink, "--format=s16le", "--rate=%d" % RATE,
             "--channels=%d" % CHANNELS, "--latency-msec=10", "--raw", "/dev/zero"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        self.process = subprocess.Popen(
            ["parec", "-d", self.sink + ".monitor", "--format=s16le", "--rate=%d" % RATE,
             "--channels=%d" % CHANNELS, "--latency-msec=10", "--raw"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
        self.thread = threading.Thread(target=self._drain, daemon=True)
        self.thread.start()
        end = time.monotonic() + START_DEADLINE
        while self.frames() < RATE // 10:
            if time.monotonic() > end:
                self.stop()
                raise RuntimeError("parec delivered nothing from %s.monitor" % self.sink)
            time.sleep(0.01)
        return self

    def _drain(self):
        pending = b""
        stream = self.process.stdout
        while True:
            chunk = stream.read1(READ_BYTES)
            if not chunk:
                return
            arrived = time.monotonic()
            pending += chunk
            whole = len(pending) - len(pending) % 2
            with self.lock:
                self.samples.frombytes(pending[:whole])
                frames = len(self.samples) // CHANNELS
                self.arrival_frames.append(frames)
                self.arrival_origins.append(arrived - frames / RATE)
            pending = pending[whole:]

    def stop(self):
        for process in (self.process, self.pin):
            if process and process.poll() is None:
                process.terminate()
                process.wait(timeout=5)
        if self.thread:
            self.thread.join(timeout=5)

    def frames(self):
        with self.lock:
            return len(self.samples) // CHANNELS

    def first_audible_frame(self, start_frame, level=AUDIBLE_LEVEL):
        """The first frame at or after start_frame with a sample at or above level, or None."""
        threshold = int(level * FULL_SCALE)
        with self.lock:
            for i in range(max(0, start_frame) * CHANNELS, len(self.samples)):
                if abs(self.samples[i]) >= threshold:
                    return i // CHANNELS
        return None

    def silent_between(self, start_frame, end_frame, level=AUDIBLE_LEVEL):
        threshold = int(level * FULL_SCALE)
        with self.lock:
            part = self.samples[max(0, start_frame) * CHANNELS:end_frame * CHANNELS]
        return all(abs(s) < threshold for s in part)

    def _origin_near(self, frame):
        with self.lock:
            low = bisect.bisect_left(self.arrival_frames, frame - CLOCK_WINDOW_FRAMES)
            high = bisect.bisect_right(self.arrival_frames, frame + CLOCK_WINDOW_FRAMES)
            return min(self.arrival_origins[low:high] or self.arrival_origins)

    def time_of_frame(self, frame):
        return self._origin_near(frame) + frame / RATE

    def frame_at(self, when):
        """The frame the sink mixed at `when` (two passes: the clock is local)."""
        frame = int(round((when - self._origin_near(self.frames())) * RATE))
        return int(round((when - self._origin_near(frame)) * RATE))
