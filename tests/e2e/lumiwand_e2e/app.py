"""One run of the real app: its command line and environment (optionally inside umockdev-run,
with stand-in programs first on PATH), its processes, and what it writes to stdout and stderr."""

import os
import re
import subprocess
import time

from .environment import (BIN, EVENT_DEADLINE, START_DEADLINE, STOP_DEADLINE, HarnessError)
from .processes import Line, StreamCapture, stop_process_group, wait_until

STDERR_TAIL_LINES = 40

# What the app writes in front of each system-log line on standard error.
SYSTEM_LOG_PREFIX = "lumiwand: "


def app_version():
    """The version the app reports for itself (the last word of --version)."""
    result = subprocess.run([BIN, "--version"], capture_output=True, text=True, timeout=EVENT_DEADLINE,
                            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    words = (result.stdout + result.stderr).split()
    if result.returncode != 0 or not words:
        raise HarnessError("`lumiwand --version` failed (%s): %r" % (result.returncode, result.stdout + result.stderr))
    version = words[-1]
    # Written into the update check's query and the report's body as it is: a version of digits
    # and dots needs no escaping there.
    if not re.fullmatch(r"[0-9]+(\.[0-9]+)*", version):
        raise HarnessError("`lumiwand --version` ends in %r, not a version of digits and dots" % version)
    return version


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
        self._out = StreamCapture(self.process.stdout, self.stdout_path)
        self._err = StreamCapture(self.process.stderr, self.stderr_path)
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
