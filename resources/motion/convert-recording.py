#!/usr/bin/python3
"""Turns a recording in g (CSV with the header t_s,x_g,y_g,z_g, one row per 100 ms) into a
motion file for --replay, with the record an SMC-class machine reads: x at 103 counts per g,
the sign byte of x, y at 103 counts per g, each rounded half away from zero and saturated to
-128..127, exactly as the Linux accelerometer drivers build it.

usage: convert-recording.py RECORDING.csv DESCRIPTION > OUT.motion
"""
import csv
import math
import sys

COUNTS_PER_G = 103.0
BYTE_MIN, BYTE_MAX = -128, 127


def to_byte(counts):
    clamped = min(max(counts, BYTE_MIN), BYTE_MAX)
    return int(math.copysign(math.floor(abs(clamped) + 0.5), clamped))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, description = sys.argv[1], sys.argv[2]
    print(f"# {description}")
    print("# Converted from a real accelerometer recording in g at 10 Hz: x, sign byte of x, y")
    print("# at 103 counts per g. Data: MIT licence, see LICENSE beside this file.")
    with open(source, newline="") as handle:
        for row in csv.DictReader(handle):
            x = to_byte(float(row["x_g"]) * COUNTS_PER_G)
            y = to_byte(float(row["y_g"]) * COUNTS_PER_G)
            print(f"{x} {-1 if x < 0 else 0} {y}")


if __name__ == "__main__":
    main()
