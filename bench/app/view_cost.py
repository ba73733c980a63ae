#!/usr/bin/python3
"""What the window's live view costs at rest: this build against a baseline build without the
view (e.g. the main branch's), both replaying a laptop at rest with the hum on, in alternation.

  view_cost.py --binary NEW --baseline OLD --rest-motion resources/motion/rest.motion

For each run: the CPU share of one core over a fixed window after a settle time (utime + stime
from /proc), and the peak memory (VmHWM). The view's cost is the difference of the medians.
Needs DISPLAY (an X server) and a sound server or SDL_AUDIODRIVER=dummy.
"""

import argparse
import json
import os
import statistics
import subprocess
import tempfile
import time

SETTLE = 3.0       # start-up, the first verdict and the start sound
WINDOW = 20.0      # the measured rest
ROUNDS = 3
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def peak_memory_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError("no VmHWM for %d" % pid)


def measure(binary, rest_motion):
    with tempfile.TemporaryDirectory() as config:
        env = dict(os.environ, XDG_CONFIG_HOME=config)
        app = subprocess.Popen([binary, "--replay", rest_motion], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(SETTLE)
            cpu0, t0 = cpu_seconds(app.pid), time.monotonic()
            time.sleep(WINDOW)
            cpu1, t1 = cpu_seconds(app.pid), time.monotonic()
            return {"cpu_share": (cpu1 - cpu0) / (t1 - t0), "peak_kib": peak_memory_kib(app.pid)}
        finally:
            app.terminate()
            app.wait(timeout=10)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--baseline", required=True)
    parser.add_argument("--rest-motion", required=True)
    args = parser.parse_args()
    runs = {"view": [], "baseline": []}
    for _ in range(ROUNDS):
        runs["view"].append(measure(args.binary, args.rest_motion))
        runs["baseline"].append(measure(args.baseline, args.rest_motion))
    result = {}
    for name, samples in runs.items():
        result[name] = {
            "cpu_share": statistics.median(s["cpu_share"] for s in samples),
            "peak_kib": statistics.median(s["peak_kib"] for s in samples),
        }
    result["view_cpu_share"] = result["view"]["cpu_share"] - result["baseline"]["cpu_share"]
    result["view_peak_mib"] = (result["view"]["peak_kib"] - result["baseline"]["peak_kib"]) / 1024
    print(json.dumps(result, indent=2))


if __name__ == "__main__":
    main()
