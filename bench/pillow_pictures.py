#!/usr/bin/python3
"""Pillow doing what the picture pipeline does, at its best, for the
picture benchmark.  Usage:

    pillow_pictures.py fs LEVELS.pgm RUNS      Floyd-Steinberg alone
    pillow_pictures.py picture FILE WIDTH RUNS  decode, scale, Floyd-Steinberg
    pillow_pictures.py peak VARIANT FILE WIDTH  one run in this process: its peak
    pillow_pictures.py serve fs LEVELS.pgm      one run per line read from stdin,
    pillow_pictures.py serve VARIANT FILE WIDTH its time (ms) printed per run
    pillow_pictures.py once VARIANT FILE WIDTH  one run, nothing printed: a whole
                                                process for bench/builds.py

For `picture` each way of doing it is timed and printed as one line:
"name best_ms median_ms".  The ways: decoding JPEG in draft mode (libjpeg
reducing while decoding, to grey or to RGB), scaling with the box filter
(area averaging, as the pipeline) with and without Pillow's reducing gap,
and converting to grey before or after scaling; convert("1") dithers
(Floyd-Steinberg) and tobytes() packs the dots.  `peak` prints the growth
of the process's peak resident memory during the run, in KiB.  `serve`
lets the benchmark alternate Pillow's runs with its own, so that both see
the same load on the machine.
"""
import resource
import statistics
import sys
import time

from PIL import Image


def fs(levels):
    return levels.convert("1").tobytes()


def variants(width):
    def size(im):
        return width, max(1, round(im.size[1] * width / im.size[0]))

    def open_draft(path, mode):
        im = Image.open(path)
        if im.format == "JPEG":
            im.draft(mode, size(im))
        return im

    def grey_first(path):
        im = open_draft(path, "L")
        im = im.convert("L")
        return im.resize(size(im), Image.BOX).convert("1").tobytes()

    def grey_first_gap(path):
        im = open_draft(path, "L")
        im = im.convert("L")
        return im.resize(size(im), Image.BOX, reducing_gap=2.0).convert("1").tobytes()

    def rgb_then_grey(path):
        im = open_draft(path, "RGB")
        return im.resize(size(im), Image.BOX).convert("1").tobytes()

    def rgb_then_grey_gap(path):
        im = open_draft(path, "RGB")
        return im.resize(size(im), Image.BOX, reducing_gap=2.0).convert("1").tobytes()

    return {
        "draft L, grey, box": grey_first,
        "draft L, grey, box+gap": grey_first_gap,
        "draft RGB, box, grey": rgb_then_grey,
        "draft RGB, box+gap, grey": rgb_then_grey_gap,
    }


def timed(fn, runs):
    fn()
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        fn()
        times.append((time.perf_counter() - t0) * 1000)
    return min(times), statistics.median(times)


def main():
    what = sys.argv[1]
    if what == "fs":
        levels = Image.open(sys.argv[2])
        levels.load()
        best, median = timed(lambda: fs(levels), int(sys.argv[3]))
        print("fs %.4f %.4f" % (best, median))
    elif what == "picture":
        path, width, runs = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
        for name, fn in variants(width).items():
            best, median = timed(lambda: fn(path), runs)
            print("%s|%.3f|%.3f" % (name, best, median))
    elif what == "serve":
        if sys.argv[2] == "fs":
            levels = Image.open(sys.argv[3])
            levels.load()
            fn = lambda: fs(levels)  # noqa: E731
        else:
            name, path, width = sys.argv[2], sys.argv[3], int(sys.argv[4])
            variant = variants(width)[name]
            fn = lambda: variant(path)  # noqa: E731
        fn()
        for _ in sys.stdin:
            t0 = time.perf_counter()
            fn()
            print("%.4f" % ((time.perf_counter() - t0) * 1000), flush=True)
    elif what == "once":
        variants(int(sys.argv[4]))[sys.argv[2]](sys.argv[3])
    elif what == "peak":
        name, path, width = sys.argv[2], sys.argv[3], int(sys.argv[4])
        fn = variants(width)[name]
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        fn(path)
        print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before)


if __name__ == "__main__":
    main()
