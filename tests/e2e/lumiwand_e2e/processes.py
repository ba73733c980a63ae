"""Bounded waiting, and the processes the harness starts: how they are stopped and how their
output is kept line by line with the time each line arrived."""

import os
import signal
import subprocess
import threading
import time

from .environment import STOP_DEADLINE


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


class Line:
    __slots__ = ("index", "time", "text")

    def __init__(self, index, when, text):
        self.index = index
        self.time = when
        self.text = text

    def __repr__(self):
        return "Line(%d, %r)" % (self.index, self.text)


class StreamCapture(threading.Thread):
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
