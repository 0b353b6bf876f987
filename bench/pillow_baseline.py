#!/usr/bin/python3
"""Pillow doing what the library does to a bitmap file: read it, take the
gray level, black below 128, pack 8 dots per byte.  Prints the median time
in seconds of the runs (usage: pillow_baseline.py FILE [RUNS])."""
import statistics
import sys
import time

from PIL import Image

LUT = [255 if v < 128 else 0 for v in range(256)]  # '1' mode: a set bit is black


def convert(path):
    im = Image.open(path)
    im.load()
    gray = im if im.mode == "L" else im.convert("L")
    return gray.point(LUT, "1").tobytes()


def main():
    path = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    convert(path)
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        convert(path)
        times.append(time.perf_counter() - t0)
    print("%.6f" % statistics.median(times))


if __name__ == "__main__":
    main()
