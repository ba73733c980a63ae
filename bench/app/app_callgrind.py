"""What the real program spends in instructions, counted by valgrind's callgrind, so that the
figures stay put however busy the machine is (its wall times and CPU shares do not):

  start     the window's thread from exec to the start sound's play call: the first call of the
            sound player's play, which the controller makes in its init
  rest      humming at rest on a replayed recording, with the window unmapped so that nothing
            is painted, over REST_SECONDS: the window's thread's instructions per keep-alive
            wake-up (all but the ticks, over the keep-alive's calls), the keep-alive's own call
            (Lumiwand::idle) and the tick (Lumiwand::getpos)

Needs DISPLAY and the test sound server, like app_bench.py. Writes one JSON object.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from bench_cli import app_parser, write_results

STARTED_DEADLINE = 120.0  # seconds; the program runs some 50 times slower under callgrind
STOP_DEADLINE = 10.0
SETTLE = 2.0
REST_SECONDS = 10.0
MAIN_THREAD = "01"
PLAY_CALL = "*PulseSoundPlayer::play*"
KEEP_ALIVE = r"lumiwand::Lumiwand::idle\(\)"
TICK = r"lumiwand::Lumiwand::getpos\(\)"


def callgrind(out, app, args, extra):
    command = ["valgrind", "--tool=callgrind", "--separate-threads=yes",
               "--callgrind-out-file=" + out] + extra + [app] + args
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "xcb")
    return subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)


def stop(process):
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=STOP_DEADLINE)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait(timeout=STOP_DEADLINE)


def wait_for_file(path, deadline):
    """Waits until callgrind has written the whole profile (its totals line comes last)."""
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        if os.path.exists(path):
            with open(path) as profile:
                if re.search(r"^totals:", profile.read(), re.M):
                    return True
        time.sleep(0.2)
    return False


def parse(path):
    """The profile's total and, per function, the calls made to it and their inclusive cost."""
    names = {}
    total = None
    callees = {}
    callee = None
    pending = None
    with open(path) as profile:
        for line in profile:
            line = line.rstrip("\n")
            if pending is not None:
                cost = int(line.split()[-1])
                calls, cost_so_far = callees.get(pending[0], (0, 0))
                callees[pending[0]] = (calls + pending[1], cost_so_far + cost)
                pending = None
                continue
            named = re.match(r"^(c?fn)=\((\d+)\)(?: (.*))?$", line)
            if named:
                kind, number, name = named.groups()
                if name:
                    names[number] = name
                if kind == "cfn":
                    callee = names.get(number, number)
                continue
            called = re.match(r"^calls=(\d+)", line)
            if called and callee is not None:
                pending = (callee, int(called.group(1)))
                continue
            totals = re.match(r"^totals:\s+(\d+)", line)
            if totals:
                total = int(totals.group(1))
    return total, callees


def calls_to(callees, pattern):
    calls = cost = 0
    for name, (count, inclusive) in callees.items():
        if re.search(pattern, name):
            calls += count
            cost += inclusive
    return calls, cost


def measure_start(app, args, workdir):
    out = os.path.join(workdir, "start")
    process = callgrind(out, app, args, ["--dump-before=" + PLAY_CALL])
    try:
        part = "%s.1-%s" % (out, MAIN_THREAD)
        if not wait_for_file(part, STARTED_DEADLINE):
            raise RuntimeError("the start sound was not played within %.0f s" % STARTED_DEADLINE)
    finally:
        stop(process)
    total, _ = parse(part)
    return {"start_to_play_instructions": total}


def window_of(pid, deadline):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                               capture_output=True, text=True, timeout=STOP_DEADLINE)
        if found.stdout.split():
            return found.stdout.split()[0]
        time.sleep(0.5)
    raise RuntimeError("the window did not come within %.0f s" % deadline)


def measure_rest(app, args, workdir):
    out = os.path.join(workdir, "rest")
    process = callgrind(out, app, args, ["--instr-atstart=no"])
    try:
        subprocess.run(["xdotool", "windowunmap", window_of(process.pid, STARTED_DEADLINE)],
                       check=True, timeout=STOP_DEADLINE)
        time.sleep(SETTLE)
        control = lambda *what: subprocess.run(["callgrind_control"] + list(what) +
                                               [str(process.pid)], check=True,
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL, timeout=STOP_DEADLINE)
        control("-i", "on")
        time.sleep(REST_SECONDS)
        control("-i", "off")
        control("-d")
        part = "%s.1-%s" % (out, MAIN_THREAD)
        if not wait_for_file(part, STARTED_DEADLINE):
            raise RuntimeError("callgrind wrote no profile for the window's thread")
    finally:
        stop(process)
    total, callees = parse(part)
    wakes, keep_alive = calls_to(callees, KEEP_ALIVE)
    ticks, tick = calls_to(callees, TICK)
    if wakes == 0 or ticks == 0:
        raise RuntimeError("no keep-alive or no tick in the profile (%d, %d)" % (wakes, ticks))
    return {
        "rest_seconds": REST_SECONDS,
        "keep_alive_calls": wakes,
        "ticks": ticks,
        "main_thread_instructions": total,
        "per_wake_instructions": (total - tick) / wakes,
        "keep_alive_instructions_per_call": keep_alive / wakes,
        "tick_instructions_per_call": tick / ticks,
    }


def main():
    options = app_parser(__doc__).parse_args()
    args = ["--sounds", options.sounds, "--replay", options.rest_motion]
    with tempfile.TemporaryDirectory(prefix="lumiwand-app-callgrind-") as workdir:
        results = measure_start(options.app, args, workdir)
        results.update(measure_rest(options.app, args, workdir))
    write_results(results, options.out)


if __name__ == "__main__":
    sys.exit(main())
