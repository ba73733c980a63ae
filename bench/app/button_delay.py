"""Button to power sound on the real program: a DualSense under umockdev (tests/motion/evdev)
whose gamepad node plays recorded presses of the power button (Cross), each switching the blade
off or on; the delay runs from the moment umockdev hands a press to the node to the power sound's
play call (`play on`/`play off` under --verbose). Goal: under one tick (100 ms) at p95.

umockdev plays a node's events from the first time any program opens it (here the sensor probe at
start-up, which logs nothing), so the bench knows when a press was handed over only within a
window: no earlier than umockdev-run's start, no later than the program's notice that it opened
the gamepad ("Controller found: NODE"). The delays are given against both ends (an upper and a
lower bound), with the spread from press to press once the replay's own lag, fitted over the
presses, is taken out.
"""

import argparse
import os
import re
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_bench import App, wait_until  # noqa: E402
from bench_cli import write_results  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXTURES = os.path.join(SOURCE, "tests", "motion", "evdev")
MOTION_NODE = "/dev/input/event2"
GAMEPAD_NODE = "/dev/input/event1"
MODEL = "To Be Filled By O.E.M."  # an ordinary PC: the controller is the sensor

PRESSES = 30
FIRST_PRESS_SECONDS = 3.0
PRESS_SPACING_SECONDS = 0.8   # apart enough for the power sound of one to be logged before the next
HOLD_SECONDS = 0.1
EVENT_SECONDS = 0.1           # the motion node's rest stream
REST_JITTER = 40
STOP_SLACK = 60.0
EV_SYN, EV_KEY, EV_ABS = 0, 1, 3
BTN_SOUTH = 0x130
ABS_X, ABS_Z = 0, 2

FOUND_LINE = re.compile(r"Controller found: %s " % re.escape(GAMEPAD_NODE))
POWER_LINE = re.compile(r"^play (on|off)\d+$")


def event(when, kind, code, value):
    return "E: %.6f %04x %04x %d" % (when, kind, code, value)


def write_events(folder, presses):
    last = FIRST_PRESS_SECONDS + presses * PRESS_SPACING_SECONDS + 2.0
    rest = []
    for index in range(int(last / EVENT_SECONDS)):
        when, jitter = (index + 1) * EVENT_SECONDS, REST_JITTER * (-1) ** index
        rest += [event(when, EV_ABS, ABS_X, jitter), event(when, EV_ABS, ABS_Z, -jitter),
                 event(when, EV_SYN, 0, 0)]
    # umockdev times a file's events from its first one: a sync at 0 makes the presses' times
    # count from the start of the replay.
    written, pad = [], [event(0.0, EV_SYN, 0, 0)]
    for index in range(presses):
        when = FIRST_PRESS_SECONDS + index * PRESS_SPACING_SECONDS
        written.append(when)
        pad += [event(when, EV_KEY, BTN_SOUTH, 1), event(when, EV_SYN, 0, 0),
                event(when + HOLD_SECONDS, EV_KEY, BTN_SOUTH, 0),
                event(when + HOLD_SECONDS, EV_SYN, 0, 0)]
    paths = []
    for name, lines in (("rest.events", rest), ("presses.events", pad)):
        paths.append(os.path.join(folder, name))
        with open(paths[-1], "w") as out:
            out.write("\n".join(lines) + "\n")
    machine = os.path.join(folder, "pc.umockdev")
    with open(machine, "w") as out:
        out.write("P: /devices/virtual/dmi/id\nE: SUBSYSTEM=dmi\nA: product_name=%s\\n\n" % MODEL)
    return machine, paths[0], paths[1], written, last


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]


def fitted_pace(written, seen):
    """The slope of when the sounds came against when the presses were written: 1 when umockdev
    kept time."""
    mean_w, mean_s = statistics.fmean(written), statistics.fmean(seen)
    spread = sum((w - mean_w) ** 2 for w in written)
    return sum((w - mean_w) * (s - mean_s) for w, s in zip(written, seen)) / spread


def measure(args, folder):
    machine, rest, presses, written, last = write_events(folder, args.presses)
    command = ["umockdev-run", "-d", machine,
               "-d", os.path.join(FIXTURES, "dualsense-motion.umockdev"),
               "-d", os.path.join(FIXTURES, "dualsense-gamepad.umockdev"),
               "-i", "%s=%s" % (MOTION_NODE, os.path.join(FIXTURES, "dualsense-flat.ioctl")),
               "-e", "%s=%s" % (MOTION_NODE, rest), "-e", "%s=%s" % (GAMEPAD_NODE, presses),
               "--", args.app, "--verbose", "--sounds", args.sounds]
    app = App(command[0], command[1:]).start()

    def sounds():
        return [when for when, text in app.snapshot() if POWER_LINE.match(text)]

    done = wait_until(lambda: len(sounds()) >= args.presses or app.process.poll() is not None,
                      last * 4 + STOP_SLACK, 0.05)
    app.stop()
    lines = app.snapshot()
    with open("%s.log" % os.path.splitext(args.out)[0], "w") as log:
        log.writelines("%.3f %s\n" % (when, text) for when, text in lines)
    found = [when for when, text in lines if FOUND_LINE.search(text)]
    heard = sounds()
    if not done or not found or len(heard) < args.presses:
        raise RuntimeError("%d of %d presses answered; the program said:\n%s"
                           % (len(heard), args.presses, app.tail()))
    # When the replay started is not told by the program: no earlier than umockdev-run's start,
    # no later than the program's notice that it opened the node. Measured from the first, the
    # delays are an upper bound (they hold the program's start-up until its first look at the
    # node); measured from the second, a lower one.
    from_start = [when - app.started for when in heard[:args.presses]]
    pace = fitted_pace(written, from_start)
    upper = [(s - w) * 1000.0 for s, w in zip(from_start, written)]
    lower = [u - (found[0] - app.started) * 1000.0 for u in upper]
    # The lag umockdev's replay gathered by each press, taken out: what is left varies with the
    # program alone.
    paced = [(s - w * pace) * 1000.0 for s, w in zip(from_start, written)]
    results = {"presses": args.presses, "spacing_s": PRESS_SPACING_SECONDS,
               "node_opened_s": found[0] - app.started,
               "upper_ms": {"p50": percentile(upper, 0.5), "p95": percentile(upper, 0.95)},
               "lower_ms": {"p50": percentile(lower, 0.5), "p95": percentile(lower, 0.95)},
               "umockdev_pace": pace,
               "spread_ms": {"p50": percentile(paced, 0.5) - min(paced),
                             "p95": percentile(paced, 0.95) - min(paced)}}
    write_results(results, args.out, echo=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the lumiwand program")
    parser.add_argument("--sounds", required=True, help="the generated sound bank")
    parser.add_argument("--out", required=True, help="where the JSON results go")
    parser.add_argument("--presses", type=int, default=PRESSES)
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="lumiwand-button-delay-")
    try:
        measure(args, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    started = time.monotonic()
    main()
    print("took %.0f s" % (time.monotonic() - started), file=sys.stderr)
