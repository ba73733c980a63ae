#!/usr/bin/python3
"""What the window's live view costs: this build against its peer without the view (the same
commit with the plot, the blade and the status line taken out of the window, built by
bench/app/build-without-view), in alternation, in two cases:

  no motion  a replay whose first reading finds no sensor: the window rests, both timers stop
  at rest    resources/motion/rest.motion, a laptop lying still, ticking with the hum on

  view_cost.py --binary NEW --baseline PEER --rest-motion resources/motion/rest.motion --out F

For each run: the CPU share of one core over a fixed window after a settle time (utime + stime
from /proc), and the peak memory (VmHWM). The view's cost is the difference of the medians.
Needs DISPLAY (an X server) and a sound server.
"""

import os
import statistics
import subprocess
import tempfile
import time

from bench_cli import comparison_parser, write_results

SETTLE = 3.0       # start-up, the first verdict and the start sound
WINDOW = 20.0      # the measured stretch
ROUNDS = 3
TICKS = os.sysconf("SC_CLK_TCK")
# A replay whose first reading finds no sensor (getMotion's -2), wherever the bench runs.
NO_SENSOR_REPLAY = "error -2\n"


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


def measure(binary, replay):
    with tempfile.TemporaryDirectory() as config:
        env = dict(os.environ, XDG_CONFIG_HOME=config)
        app = subprocess.Popen([binary, "--replay", replay], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(SETTLE)
            if app.poll() is not None:
                raise RuntimeError("%s ended early with status %d" % (binary, app.returncode))
            cpu0, t0 = cpu_seconds(app.pid), time.monotonic()
            time.sleep(WINDOW)
            cpu1, t1 = cpu_seconds(app.pid), time.monotonic()
            return {"cpu_share": (cpu1 - cpu0) / (t1 - t0), "peak_kib": peak_memory_kib(app.pid)}
        finally:
            app.terminate()
            app.wait(timeout=10)


def compare(binary, baseline, replay):
    runs = {"view": [], "baseline": []}
    for _ in range(ROUNDS):
        runs["view"].append(measure(binary, replay))
        runs["baseline"].append(measure(baseline, replay))
    result = {"runs": runs}
    for name, samples in runs.items():
        result[name] = {
            "cpu_share": statistics.median(s["cpu_share"] for s in samples),
            "peak_kib": statistics.median(s["peak_kib"] for s in samples),
        }
    result["view_cpu_share"] = result["view"]["cpu_share"] - result["baseline"]["cpu_share"]
    result["view_peak_mib"] = (result["view"]["peak_kib"] - result["baseline"]["peak_kib"]) / 1024
    return result


def main():
    args = comparison_parser(__doc__).parse_args()
    with tempfile.TemporaryDirectory() as folder:
        no_sensor = os.path.join(folder, "no-sensor.motion")
        with open(no_sensor, "w") as replay:
            replay.write(NO_SENSOR_REPLAY)
        result = {
            "window_s": WINDOW,
            "rounds": ROUNDS,
            "no_motion": compare(args.binary, args.baseline, no_sensor),
            "rest": compare(args.binary, args.baseline, args.rest_motion),
            "load_average": os.getloadavg(),
        }
    write_results(result, args.out, echo=True)


if __name__ == "__main__":
    main()
