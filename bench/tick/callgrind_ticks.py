"""Instructions per motion tick, counted by valgrind's callgrind.

Runs tick_loop twice under callgrind for each mode, with few and with many ticks, and divides
the difference by the difference in ticks, so the program's start and end drop out. Every
thread is counted (the sensor read runs on a worker thread). Writes one JSON object.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

FEW_TICKS = 200
MANY_TICKS = 1200
MODES = ("getpos", "compute")


def instructions(loop, mode, ticks, workdir):
    out = os.path.join(workdir, "callgrind.%s.%d" % (mode, ticks))
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, loop, mode,
                    str(ticks)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as profile:
        for line in profile:
            found = re.match(r"^(?:summary|totals):\s+(\d+)", line)
            if found:
                return int(found.group(1))
    raise RuntimeError("no instruction total in " + out)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--loop", required=True, help="the tick_loop program")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    results = {"few_ticks": FEW_TICKS, "many_ticks": MANY_TICKS}
    with tempfile.TemporaryDirectory(prefix="lumiwand-callgrind-") as workdir:
        for mode in MODES:
            few = instructions(args.loop, mode, FEW_TICKS, workdir)
            many = instructions(args.loop, mode, MANY_TICKS, workdir)
            results[mode + "_instructions_per_tick"] = (many - few) / (MANY_TICKS - FEW_TICKS)
    with open(args.out, "w") as out:
        json.dump(results, out, indent=1)


if __name__ == "__main__":
    sys.exit(main())
