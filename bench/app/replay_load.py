"""What a recording at the replay size limit costs the real app: a file of the shortest readings
("0 0 0", the most readings the limit allows, 32 MiB) against the rest recording, in rounds in
alternation:

  load   launch to the first tick's --verbose line, the big file's less the rest recording's:
         the time the file takes to read, parse and install on the start path (the same read
         that a file chosen in the window does on its own thread)
  peak   the app's peak memory (VmHWM) once it ticks, the big file's less the resting app's

Writes one JSON object to the file named by --out. Run it alone: `scripts/bench` does, or
`bench/app/replay_load.py --app build/default/bin/lumiwand --sounds ... --rest-motion
resources/motion/rest.motion --out replay-load.json` under a display and a sound server.
"""

import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_bench import App, GIVE_UP, peak_memory_kib, wait_until  # noqa: E402
from bench_cli import app_parser, write_results  # noqa: E402

LIMIT_BYTES = 32 * 1024 * 1024  # kMaxReplayBytes in motion/ReplayFileReader.h
SHORTEST_READING = b"0 0 0\n"
ROUNDS = 3
TICKS_BEFORE_PEAK = 20  # the peak is read once the app has ticked this often


def write_shortest_readings(path):
    """The largest file of the shortest readings the limit allows; answers its size."""
    count = LIMIT_BYTES // len(SHORTEST_READING)
    with open(path, "wb") as out:
        out.write(SHORTEST_READING * count)
    return count * len(SHORTEST_READING)


def ticks(app):
    return [when for when, text in app.snapshot() if text.startswith("tick ")]


def run_once(binary, sounds, replay):
    """Launches the app on a replay; answers the seconds to its first tick and its peak KiB."""
    app = App(binary, ["--verbose", "--sounds", sounds, "--replay", replay]).start()
    try:
        if not wait_until(lambda: len(ticks(app)) >= TICKS_BEFORE_PEAK, GIVE_UP, 0.01):
            raise RuntimeError("no %d ticks from %s\n%s" % (TICKS_BEFORE_PEAK, replay, app.tail()))
        return ticks(app)[0] - app.started, peak_memory_kib(app.process.pid)
    finally:
        app.stop()


def main():
    args = app_parser(__doc__).parse_args()
    with tempfile.TemporaryDirectory(prefix="lumiwand-replay-load-") as folder:
        big = os.path.join(folder, "limit.motion")
        file_bytes = write_shortest_readings(big)
        rounds = []
        for _ in range(ROUNDS):
            rest_s, rest_kib = run_once(args.app, args.sounds, args.rest_motion)
            big_s, big_kib = run_once(args.app, args.sounds, big)
            rounds.append({"rest_first_tick_s": rest_s, "rest_peak_kib": rest_kib,
                           "big_first_tick_s": big_s, "big_peak_kib": big_kib})
            time.sleep(0.5)

    def median(key):
        return statistics.median(r[key] for r in rounds)

    results = {
        "file_bytes": file_bytes,
        "readings": file_bytes // len(SHORTEST_READING),
        "rounds": rounds,
        "load_s": statistics.median(r["big_first_tick_s"] - r["rest_first_tick_s"]
                                    for r in rounds),
        "added_peak_kib": statistics.median(r["big_peak_kib"] - r["rest_peak_kib"]
                                            for r in rounds),
        "rest_peak_kib": median("rest_peak_kib"),
        "load_average": os.getloadavg()[0],
    }
    write_results(results, args.out, echo=True)


if __name__ == "__main__":
    main()
