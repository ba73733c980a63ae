"""Figures of the real app that a user feels, measured against the test display and sound
server that scripts/test-env.sh starts (scripts/bench does it all):

  start     launch of the program to the first sound's onset on the sink
  rest      what humming at rest costs the machine: the app's CPU per thread, its wake-ups
            and peak memory, and the sound server's CPU above its idle share, against `paplay`
            looping the hum file; three 20 s windows one after the other, and a fourth of the
            app alone with its window unmapped, so that the view paints nothing
  motion    a replayed jolt to the onset of its sound

Writes one JSON object to the file named by --out.
"""

import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import proc_usage  # noqa: E402
from bench_cli import app_parser, write_results  # noqa: E402
from sink_capture import RATE, SinkCapture  # noqa: E402

SILENCE_BEFORE = 0.15     # seconds of quiet sink wanted before a launch is timed
GIVE_UP = 15.0            # seconds; a generous bound for anything to happen at all
STOP_DEADLINE = 5.0
STARTS = 5                # launches timed to their first sound
SETTLE = 2.0              # seconds between the first sound and the start of the rest window
ROUNDS = 3                # rounds of the idle, app and paplay windows, in alternation
WINDOW_SECONDS = 10.0
JOLTS = 20
TICKS_BEFORE_FIRST_JOLT = 30
TICKS_PER_JOLT = 25       # 2.5 s: the jolt's hits and swing die out before the next one
JOLT = "100 0 100"        # roll and tilt both jump: a strike or hit (and a swing) on any class
REST = "0 0 0"
TICK_SECONDS = 0.1


def wait_until(predicate, deadline, step=0.002):
    end = time.monotonic() + deadline
    while True:
        result = predicate()
        if result or time.monotonic() > end:
            return result
        time.sleep(step)


class App:
    """One run of the program with its standard error read line by line, each line timed."""

    def __init__(self, binary, args):
        self.command = [binary] + list(args)
        self.process = None
        self.lines = []
        self.lock = threading.Lock()
        self.reader = None
        self.started = None

    def start(self):
        env = dict(os.environ)
        env.setdefault("QT_QPA_PLATFORM", "xcb")
        self.started = time.monotonic()
        self.process = subprocess.Popen(self.command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        start_new_session=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        return self

    def _read(self):
        for raw in iter(self.process.stderr.readline, b""):
            when = time.monotonic()
            with self.lock:
                self.lines.append((when, raw.decode("utf-8", "replace").rstrip("\n")))

    def snapshot(self):
        with self.lock:
            return list(self.lines)

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=STOP_DEADLINE)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(timeout=STOP_DEADLINE)
        self.reader.join(timeout=STOP_DEADLINE)

    def tail(self, count=15):
        return "\n".join("    " + text for _, text in self.snapshot()[-count:])


def peak_memory_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def wait_for_quiet(capture):
    quiet = int(SILENCE_BEFORE * RATE)
    ok = wait_until(lambda: capture.frames() > quiet and capture.silent_between(
        capture.frames() - quiet, capture.frames()), GIVE_UP, 0.02)
    if not ok:
        raise RuntimeError("the sink did not fall quiet")


def time_start(binary, args, capture):
    """Launches the app on a quiet sink; answers the app and the ms to its first sound."""
    wait_for_quiet(capture)
    start_frame = capture.frames()
    app = App(binary, args).start()
    onset = wait_until(lambda: capture.first_audible_frame(start_frame), GIVE_UP, 0.005)
    if onset is None:
        app.stop()
        raise RuntimeError("no sound within %.0f s of start; the app said:\n%s"
                           % (GIVE_UP, app.tail()))
    return app, (capture.time_of_frame(onset) - app.started) * 1000.0


class PaplayLoop(threading.Thread):
    """Plays a file with paplay over and over, adding up every run's CPU and peak memory."""

    def __init__(self, path):
        super().__init__(daemon=True)
        self.path = path
        self.done = threading.Event()
        self.cpu = 0.0
        self.peak_kib = 0
        self.plays = 0
        self.current = None
        self.lock = threading.Lock()

    def run(self):
        while not self.done.is_set():
            with self.lock:
                self.current = subprocess.Popen(["paplay", self.path], stdin=subprocess.DEVNULL,
                                                stdout=subprocess.DEVNULL,
                                                stderr=subprocess.DEVNULL)
            _, _, usage = os.wait4(self.current.pid, 0)
            with self.lock:
                self.current.returncode = 0
                self.current = None
                self.cpu += usage.ru_utime + usage.ru_stime
                self.peak_kib = max(self.peak_kib, usage.ru_maxrss)
                self.plays += 1

    def finish(self):
        """Stops the loop; the run still playing is stopped and counts with what it used."""
        self.done.set()
        with self.lock:
            if self.current is not None:
                self.current.terminate()
        self.join(timeout=STOP_DEADLINE)


def unmapped_usage(pid, seconds):
    """The app's threads over `seconds` with its window unmapped: what humming costs when the
    window's view paints nothing (the keep-alive, the tick, the sound path). None without a
    window to unmap."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True, timeout=STOP_DEADLINE)
    windows = found.stdout.split()
    if not windows:
        return None
    subprocess.run(["xdotool", "windowunmap", windows[0]], check=True, timeout=STOP_DEADLINE)
    time.sleep(SETTLE)
    begin = time.monotonic()
    before = proc_usage.process_usage([pid])
    time.sleep(seconds)
    after = proc_usage.process_usage([pid])
    return proc_usage.usage_between(before, after, time.monotonic() - begin)


def usage_over(groups, seconds, midway=lambda: None):
    """CPU per thread name of each group of processes over one window of `seconds`, what
    `midway` answered halfway through, and the window's true length."""
    pids = [pid for group in groups for pid in group]
    begin = time.monotonic()
    before = proc_usage.process_usage(pids)
    time.sleep(seconds / 2)
    seen = midway()
    time.sleep(seconds / 2)
    after = proc_usage.process_usage(pids)
    elapsed = time.monotonic() - begin
    usages = [proc_usage.usage_between({p: before[p] for p in group},
                                       {p: after[p] for p in group}, elapsed) for group in groups]
    return usages, seen, elapsed


def measure_round(binary, args, hum, server_pids, capture, unmap):
    """One round of three windows: the server with no client but the capture (its idle share),
    the app humming at rest, paplay looping the hum; then, when `unmap`, the app again with its
    window unmapped."""
    wait_for_quiet(capture)
    (idle,), _, _ = usage_over([server_pids], WINDOW_SECONDS)
    app, _ = time_start(binary, args, capture)
    try:
        time.sleep(SETTLE)
        if app.process.poll() is not None:
            raise RuntimeError("the app ended while at rest:\n%s" % app.tail())
        pid = app.process.pid
        (own, server), streams, _ = usage_over([[pid], server_pids], WINDOW_SECONDS,
                                               proc_usage.playback_streams)
        peak = peak_memory_kib(pid)
        unmapped = unmapped_usage(pid, WINDOW_SECONDS) if unmap else None
    finally:
        app.stop()
    wait_for_quiet(capture)
    loop = PaplayLoop(hum)
    loop.start()
    (with_paplay,), paplay_streams, paplay_seconds = usage_over(
        [server_pids], WINDOW_SECONDS, proc_usage.playback_streams)
    loop.finish()
    idle_share = proc_usage.total_cpu_percent(idle)
    return {
        "server_idle_percent": idle_share,
        "server_idle_threads": idle,
        "app_cpu_percent": proc_usage.total_cpu_percent(own),
        "app_threads": own,
        "app_server_percent": proc_usage.total_cpu_percent(server) - idle_share,
        "app_server_threads": server,
        "app_streams": streams,
        "app_peak_kib": peak,
        "app_unmapped_threads": unmapped,
        "paplay_cpu_percent": 100.0 * loop.cpu / paplay_seconds,
        "paplay_server_percent": proc_usage.total_cpu_percent(with_paplay) - idle_share,
        "paplay_streams": paplay_streams,
        "paplay_peak_kib": loop.peak_kib,
        "paplay_plays": loop.plays,
    }


def measure_start_and_rest(binary, sounds, rest_motion, capture):
    """Start to first sound, then what humming at rest costs in ROUNDS rounds of three windows
    in alternation (the server alone, the app, paplay): the server's own share drifts by more
    than a hum costs it, and so falls alike on all three. Each player's cost is its own CPU plus
    what the server uses above its idle share of the same round; the figures are the medians."""
    args = ["--sounds", sounds, "--replay", rest_motion]
    server_pids = proc_usage.server_pids()
    if not server_pids:
        raise RuntimeError("cannot find this environment's sound server process")
    starts = []
    for _ in range(STARTS):
        app, ms = time_start(binary, args, capture)
        starts.append(ms)
        app.stop()
    hum = os.path.join(sounds, "idle0.wav")
    rounds = [measure_round(binary, args, hum, server_pids, capture, unmap=index == ROUNDS - 1)
              for index in range(ROUNDS)]
    last = rounds[-1]

    def median(key):
        return statistics.median(entry[key] for entry in rounds)

    app_own, app_server = median("app_cpu_percent"), median("app_server_percent")
    paplay_own, paplay_server = median("paplay_cpu_percent"), median("paplay_server_percent")
    unmapped = last["app_unmapped_threads"]
    return {
        "start_to_first_sound_ms": starts,
        "rest_seconds": WINDOW_SECONDS,
        "rest_rounds": ROUNDS,
        "sound_server": proc_usage.server_name(),
        "server_idle_percent": median("server_idle_percent"),
        "server_idle_threads": last["server_idle_threads"],
        "app_cpu_percent": app_own,
        "app_threads": last["app_threads"],
        "app_server_percent": app_server,
        "app_server_threads": last["app_server_threads"],
        "app_added_percent": app_own + app_server,
        "app_streams": last["app_streams"],
        "app_peak_kib": max(entry["app_peak_kib"] for entry in rounds),
        "app_unmapped_threads": unmapped,
        "app_unmapped_cpu_percent": None if unmapped is None else proc_usage.total_cpu_percent(
            unmapped),
        "paplay_cpu_percent": paplay_own,
        "paplay_server_percent": paplay_server,
        "paplay_added_percent": paplay_own + paplay_server,
        "paplay_streams": last["paplay_streams"],
        "paplay_peak_kib": max(entry["paplay_peak_kib"] for entry in rounds),
        "paplay_plays": sum(entry["paplay_plays"] for entry in rounds),
        "rounds": [{key: value for key, value in entry.items() if key.endswith("percent")}
                   for entry in rounds],
    }


def silent_copy(source, target):
    """A WAV of the same format and length as source, all zeros."""
    with wave.open(source, "rb") as original:
        params = original.getparams()
        frames = original.getnframes()
    with wave.open(target, "wb") as quiet:
        quiet.setparams(params)
        quiet.writeframes(b"\0" * frames * params.sampwidth * params.nchannels)


def jolt_bank(sounds, folder):
    """The bank with a silent hum and start sound, so every onset on the sink is a gesture's;
    the hum still plays, so the app mixes as much as it does in use."""
    sounds = os.path.abspath(sounds)
    for name in os.listdir(sounds):
        if not name.endswith(".wav"):
            continue
        if name in ("idle0.wav", "start0.wav"):
            silent_copy(os.path.join(sounds, name), os.path.join(folder, name))
        else:
            os.symlink(os.path.join(sounds, name), os.path.join(folder, name))
    return folder


def jolt_replay(path):
    lines = ["# Rest, then a one-tick jolt every %d ticks." % TICKS_PER_JOLT]
    lines += [REST] * TICKS_BEFORE_FIRST_JOLT
    for _ in range(JOLTS):
        lines += [JOLT] + [REST] * (TICKS_PER_JOLT - 1)
    with open(path, "w") as replay:
        replay.write("\n".join(lines) + "\n")
    return path


TICK_LINE = re.compile(r"^tick (-?\d+) (-?\d+) (-?\d+) (-?\d+)$")
IMPACT_LINE = re.compile(r"^play (hit|strike)\d+$")


def measure_motion(binary, sounds, capture, workdir):
    bank = jolt_bank(sounds, os.path.join(workdir, "bank"))
    replay = jolt_replay(os.path.join(workdir, "jolts.motion"))
    wait_for_quiet(capture)
    app = App(binary, ["--verbose", "--sounds", bank, "--replay", replay]).start()
    total_ticks = TICKS_BEFORE_FIRST_JOLT + JOLTS * TICKS_PER_JOLT
    # The last jolt's sounds must be on the sink too: a bounded wait past the replay's length.
    deadline = total_ticks * TICK_SECONDS * 3 + GIVE_UP
    ticks_seen = lambda: sum(1 for _, text in app.snapshot() if TICK_LINE.match(text))
    if not wait_until(lambda: ticks_seen() >= total_ticks, deadline, 0.1):
        app.stop()
        raise RuntimeError("the replay did not run to its end; the app said:\n%s" % app.tail())
    time.sleep(TICKS_PER_JOLT * TICK_SECONDS)
    app.stop()

    read_to_sound, tick_before_to_sound, overlapped, unheard = [], [], 0, 0
    previous_tick, quiet_ticks = None, 0
    for when, text in app.snapshot():
        tick = TICK_LINE.match(text)
        if tick:
            previous_tick = when
            quiet_ticks = quiet_ticks + 1 if tick.group(4) == "0" else 0
            continue
        # The first impact after a run of quiet ticks starts a jolt's sounds; its line is
        # written right after the tick's sensor read.
        if not IMPACT_LINE.match(text) or previous_tick is None or quiet_ticks < 2:
            continue
        quiet_ticks = 0
        start_frame = capture.frame_at(previous_tick)
        if not capture.silent_between(start_frame - int(0.1 * RATE), start_frame):
            overlapped += 1
            continue
        onset = capture.first_audible_frame(start_frame)
        if onset is None:
            unheard += 1
            continue
        heard = capture.time_of_frame(onset)
        read_to_sound.append((heard - when) * 1000.0)
        tick_before_to_sound.append((heard - previous_tick) * 1000.0)
    if not read_to_sound:
        impacts = [text for _, text in app.snapshot() if IMPACT_LINE.match(text)]
        raise RuntimeError("no jolt was heard (%d impact lines, %d overlapped, %d unheard); the "
                           "app said:\n%s" % (len(impacts), overlapped, unheard, app.tail()))
    return {
        "jolts": JOLTS,
        "read_to_sound_ms": read_to_sound,
        "tick_before_to_sound_ms": tick_before_to_sound,
        "overlapped": overlapped,
        "unheard": unheard,
    }


def main():
    parser = app_parser(__doc__)
    parser.add_argument("--parts", default="rest,motion",
                        help="which figures: rest (start, CPU, memory) and/or motion")
    args = parser.parse_args()
    for name in ("DISPLAY", "LUMIWAND_TEST_SINK", "XDG_RUNTIME_DIR"):
        if not os.environ.get(name):
            sys.exit("%s is not set: run scripts/bench, or first `source scripts/test-env.sh; "
                     "lumiwand_env_start` in this shell" % name)
    capture = SinkCapture().start()
    workdir = tempfile.mkdtemp(prefix="lumiwand-bench-")
    try:
        os.mkdir(os.path.join(workdir, "bank"))
        parts = args.parts.split(",")
        results = {}
        if "rest" in parts:
            results.update(measure_start_and_rest(args.app, args.sounds, args.rest_motion, capture))
        if "motion" in parts:
            results.update(measure_motion(args.app, args.sounds, capture, workdir))
    finally:
        capture.stop()
        shutil.rmtree(workdir, ignore_errors=True)
    write_results(results, args.out)


if __name__ == "__main__":
    main()
