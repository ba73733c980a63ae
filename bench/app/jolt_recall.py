"""Jolt recall on the real program: a DualSense under umockdev whose motion node streams 200 Hz
frames (rest noise of +-0.02 g) with jolts of 30 ms at random moments (a fixed seed), read as
this build reads an input-event node (the frame farthest from the previous reading) and, as the
peer, at the tick's instant (LUMIWAND_INSTANT_EVENT_READING, which only this bench sets).

A jolt counts as heard when a strike or hit (`play strike`/`play hit` under --verbose) answers
it: the impacts are grouped by the tick lines between them (a jolt's answers fall on consecutive
ticks; two jolts lie at least six ticks apart), each group one jolt. Then gesture sounds at rest:
swings, strikes and hits while the node streams rest noise for REST_SECONDS.

umockdev's replay of an events file falls behind its written times on a loaded machine; the pace
it reached is measured from the tick lines (the stream's end is marked by a step on x that no
gesture answers) and reported with the jolts' length as played. Each run's timed lines are kept
beside the results (OUT.farthest.log, ...), to trace a jolt that went unanswered.
"""

import argparse
import os
import random
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_bench import App, wait_until  # noqa: E402
from bench_cli import write_results  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXTURES = os.path.join(SOURCE, "tests", "motion", "evdev")
NODE = "/dev/input/event2"
MODEL = "To Be Filled By O.E.M."  # an ordinary PC: no laptop sensor, the controller is the sensor
INSTANT_VARIABLE = "LUMIWAND_INSTANT_EVENT_READING"

SEED = 1217
JOLTS = 100
FRAME_SECONDS = 0.005      # 200 Hz
COUNTS_PER_G = 8192        # the DualSense's resolution
REST_NOISE_G = 0.02
JOLT_SECONDS = 0.030
JOLT_X_G, JOLT_Z_G = 1.0, 0.6  # both of the record's axes: a strike when the tick sees it
SLOT_SECONDS = 1.0         # each jolt at a random moment of its own slot
SLOT_MARGIN = 0.3
LEAD_SECONDS = 2.0         # rest before the first slot while the window comes up
MARK_X_G = 0.5             # the end: x steps to 0.5 g (a roll of about 52) and stays
MARK_SECONDS = 1.5
MARK_ROLL = range(45, 60)
REST_SECONDS = 60.0
QUIET_TICKS_BETWEEN_JOLTS = 4
ABS_X, ABS_Z = 0, 2
STOP_SLACK = 60.0          # seconds past the stream's written length, per pace factor below
SLOWEST_PACE = 4.0         # give up when umockdev plays slower than a quarter of real time

TICK_LINE = re.compile(r"^tick (-?\d+) (-?\d+) (-?\d+) (-?\d+)$")
IMPACT_LINE = re.compile(r"^play (strike|hit)\d+$")
GESTURE_LINE = re.compile(r"^play (swing|strike|hit)\d+$")


def frame_lines(when, x_g, z_g):
    x, z = int(x_g * COUNTS_PER_G), int(z_g * COUNTS_PER_G)
    return ["E: %.6f 0003 %04x %d" % (when, ABS_X, x), "E: %.6f 0003 %04x %d" % (when, ABS_Z, z),
            "E: %.6f 0000 0000 0" % when]


def stream(path, jolts, seconds, rng):
    """Writes an evemu file: rest noise, the jolts (start times), then the end mark."""
    lines, frame = [], 1
    noise = lambda: rng.uniform(-REST_NOISE_G, REST_NOISE_G)
    while frame * FRAME_SECONDS < seconds:
        when = frame * FRAME_SECONDS
        jolting = any(start <= when < start + JOLT_SECONDS for start in jolts)
        lines += frame_lines(when, (JOLT_X_G if jolting else 0.0) + noise(),
                             (JOLT_Z_G if jolting else 0.0) + noise())
        frame += 1
    end = frame
    while frame * FRAME_SECONDS < seconds + MARK_SECONDS:
        lines += frame_lines(frame * FRAME_SECONDS, MARK_X_G + noise(), noise())
        frame += 1
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")
    return end * FRAME_SECONDS


def machine(folder):
    path = os.path.join(folder, "pc.umockdev")
    with open(path, "w") as out:
        out.write("P: /devices/virtual/dmi/id\nE: SUBSYSTEM=dmi\nA: product_name=%s\\n\n" % MODEL)
    return path


def run(binary, sounds, folder, events, instant, deadline):
    """Runs the program on the controller until the end mark's ticks; answers its timed lines."""
    command = (["env", "%s=1" % INSTANT_VARIABLE] if instant else ["env", "-u", INSTANT_VARIABLE])
    command += ["umockdev-run", "-d", machine(folder),
                "-d", os.path.join(FIXTURES, "dualsense-motion.umockdev"),
                "-i", "%s=%s" % (NODE, os.path.join(FIXTURES, "dualsense-flat.ioctl")),
                "-e", "%s=%s" % (NODE, events), "--", binary]
    app = App(command[0], command[1:] + ["--verbose", "--sounds", sounds]).start()

    def marked():
        ticks = [TICK_LINE.match(text) for _, text in app.snapshot()]
        rolls = [int(tick.group(1)) in MARK_ROLL for tick in ticks if tick]
        return len(rolls) >= 2 and rolls[-1] and rolls[-2]

    ended = wait_until(lambda: marked() or app.process.poll() is not None, deadline, 0.1)
    app.stop()
    lines = app.snapshot()
    if not ended or not marked():
        raise RuntimeError("the stream's end never reached a tick; the program said:\n%s"
                           % "\n".join(text for _, text in lines[-15:]))
    return lines


def pace(lines, written_seconds):
    """How much slower than written umockdev played: wall time from the first tick to the end
    mark's first tick, over the stream's length (the first tick is about when the node opened)."""
    ticks = [(when, TICK_LINE.match(text)) for when, text in lines if TICK_LINE.match(text)]
    first = ticks[0][0]
    mark = next(when for when, tick in ticks if int(tick.group(1)) in MARK_ROLL)
    return (mark - first) / written_seconds


def heard_jolts(lines):
    """Groups of impact lines, a new group after QUIET_TICKS_BETWEEN_JOLTS ticks without one."""
    groups, quiet = 0, QUIET_TICKS_BETWEEN_JOLTS
    for _, text in lines:
        if TICK_LINE.match(text):
            quiet += 1
        elif IMPACT_LINE.match(text):
            if quiet >= QUIET_TICKS_BETWEEN_JOLTS:
                groups += 1
            quiet = 0
    return groups


def keep_log(lines, out, name):
    """The program's timed lines beside the results, to trace a jolt that went unanswered."""
    with open("%s.%s.log" % (os.path.splitext(out)[0], name), "w") as log:
        log.writelines("%.3f %s\n" % (when, text) for when, text in lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the lumiwand program")
    parser.add_argument("--sounds", required=True, help="the generated sound bank")
    parser.add_argument("--out", required=True, help="where the JSON results go")
    parser.add_argument("--jolts", type=int, default=JOLTS)
    parser.add_argument("--rest-seconds", type=float, default=REST_SECONDS)
    parser.add_argument("--parts", default="farthest,instant,rest",
                        help="which runs: farthest (this build), instant (the peer), rest")
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="lumiwand-jolt-recall-")
    try:
        measure(args, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def measure(args, folder):
    rng = random.Random(SEED)
    jolts = [LEAD_SECONDS + i * SLOT_SECONDS + rng.uniform(SLOT_MARGIN, SLOT_SECONDS - SLOT_MARGIN)
             for i in range(args.jolts)]
    jolting = os.path.join(folder, "jolts.events")
    written = stream(jolting, jolts, LEAD_SECONDS + args.jolts * SLOT_SECONDS, rng)
    resting = os.path.join(folder, "rest.events")
    rest_written = stream(resting, [], args.rest_seconds, rng)
    deadline = lambda seconds: seconds * SLOWEST_PACE + STOP_SLACK

    results = {"jolts": args.jolts, "frame_hz": 1.0 / FRAME_SECONDS,
               "jolt_ms": JOLT_SECONDS * 1000.0, "seed": SEED}
    parts = args.parts.split(",")
    for name, instant in (("farthest", False), ("instant", True)):
        if name not in parts:
            continue
        lines = run(args.app, args.sounds, folder, jolting, instant, deadline(written))
        keep_log(lines, args.out, name)
        factor = pace(lines, written)
        results[name] = {"heard": min(heard_jolts(lines), args.jolts),
                         "impact_lines": sum(1 for _, t in lines if IMPACT_LINE.match(t)),
                         "played_hz": 1.0 / (FRAME_SECONDS * factor),
                         "played_jolt_ms": JOLT_SECONDS * 1000.0 * factor}
    if "rest" not in parts:
        write_results(results, args.out, echo=True)
        return
    lines = run(args.app, args.sounds, folder, resting, False, deadline(rest_written))
    keep_log(lines, args.out, "rest")
    ticks = [when for when, text in lines if TICK_LINE.match(text)]
    results["rest"] = {"written_seconds": rest_written, "wall_seconds": ticks[-1] - ticks[0],
                       "ticks": len(ticks),
                       "gestures": sum(1 for _, t in lines if GESTURE_LINE.match(t))}
    write_results(results, args.out, echo=True)


if __name__ == "__main__":
    started = time.monotonic()
    main()
    print("took %.0f s" % (time.monotonic() - started), file=sys.stderr)
