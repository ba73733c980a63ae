#!/usr/bin/python3
"""Instructions per motion tick of the real app ticking at rest, this build against its peer
without the live view: a figure a loaded machine does not move, beside view_cost.py's CPU share.

  view_instructions.py --binary NEW --baseline PEER --rest-motion resources/motion/rest.motion

Each app replays rest.motion under valgrind's callgrind, uninstrumented until it has ticked a
while; then instrumentation is on for a fixed stretch and off again. Every thread counts. Per
tick: the instructions counted, less those of the hum's 100 Hz keep-alive (Lumiwand::idle,
whose share per tick valgrind's slowness changes), divided by the ticks (Lumiwand::getpos
calls). Needs DISPLAY and a sound server.
"""

import os
import re
import subprocess
import tempfile
import time

from bench_cli import comparison_parser, write_results

SETTLE_TICKS = 20     # ticks before collection starts: start-up, first verdict, start sound
START_DEADLINE = 180  # seconds valgrind may take to bring the app to SETTLE_TICKS
WINDOW = 30.0         # seconds of instrumentation
TICK = "lumiwand::Lumiwand::getpos()"
KEEP_ALIVE = "lumiwand::Lumiwand::idle()"


def wait_for_ticks(stderr_path, count, app):
    deadline = time.monotonic() + START_DEADLINE
    while time.monotonic() < deadline:
        if app.poll() is not None:
            raise RuntimeError("the app ended early (status %d)" % app.returncode)
        with open(stderr_path, errors="replace") as log:
            if sum(1 for line in log if line.startswith("tick ")) >= count:
                return
        time.sleep(0.5)
    raise RuntimeError("no %d ticks within %d s" % (count, START_DEADLINE))


def callgrind(args):
    subprocess.run(["callgrind_control"] + args, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)


def parse(profile_path):
    """Total instructions, calls of TICK, and instructions inside KEEP_ALIVE's calls."""
    names = {}
    total = calls = keep_alive = 0
    callee = None
    expect_call_cost = False
    with open(profile_path, errors="replace") as profile:
        for line in profile:
            if expect_call_cost:
                keep_alive += int(line.split()[1]) if callee == KEEP_ALIVE else 0
                expect_call_cost = False
                continue
            found = re.match(r"^(?:summary|totals):\s+(\d+)", line)
            if found:
                total = int(found.group(1))
                continue
            found = re.match(r"^c?fn=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
            if found:
                name = names.setdefault(found.group(1), found.group(2))
                if line.startswith("cfn="):
                    callee = name
                continue
            found = re.match(r"^calls=(\d+)", line)
            if found:
                calls += int(found.group(1)) if callee == TICK else 0
                expect_call_cost = True
    if calls == 0:
        raise RuntimeError("no ticks counted in " + profile_path)
    return total, calls, keep_alive


def measure(binary, rest_motion, workdir, name):
    profile = os.path.join(workdir, "callgrind.%s" % name)
    stderr_path = os.path.join(workdir, "%s.stderr" % name)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(workdir, "config-" + name))
    with open(stderr_path, "w") as stderr:
        app = subprocess.Popen(["valgrind", "--tool=callgrind", "--instr-atstart=no",
                                "--callgrind-out-file=" + profile, binary, "--verbose",
                                "--replay", rest_motion],
                               env=env, stdout=subprocess.DEVNULL, stderr=stderr)
    try:
        wait_for_ticks(stderr_path, SETTLE_TICKS, app)
        callgrind(["--instr=on", str(app.pid)])
        time.sleep(WINDOW)
        callgrind(["--instr=off", str(app.pid)])
    finally:
        app.terminate()
        app.wait(timeout=120)
    total, ticks, keep_alive = parse(profile)
    return {"ticks": ticks, "instructions": total, "keep_alive_instructions": keep_alive,
            "per_tick": (total - keep_alive) / ticks}


def main():
    args = comparison_parser(__doc__).parse_args()
    with tempfile.TemporaryDirectory(prefix="lumiwand-view-callgrind-") as workdir:
        result = {"window_s": WINDOW,
                  "view": measure(args.binary, args.rest_motion, workdir, "view"),
                  "baseline": measure(args.baseline, args.rest_motion, workdir, "baseline")}
    result["view_per_tick"] = result["view"]["per_tick"] - result["baseline"]["per_tick"]
    write_results(result, args.out, echo=True)


if __name__ == "__main__":
    main()
