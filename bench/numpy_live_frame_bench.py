#!/usr/bin/python3
"""Times numpy doing what the camera view does with one live frame in bench/bench_live_frame.cpp: a
1024 x 1024 frame's peak and valley, each value's entry of the 2000-level grey table (the index
rule of the plot buffer, in double precision), the rows turned bottom-up, and every second pixel
of every second row kept for zoom -2; then runs that benchmark (when built) so that both timings
come from one run, and prints the ratio.

Run: /usr/bin/python3 bench/numpy_live_frame_bench.py [path to bench_live_frame]
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from bench_peer import best_ms, google_benchmark  # noqa: E402

SIDE = 1024


def frame():
    r, c = np.mgrid[0:SIDE, 0:SIDE]
    return (2048 + 1500 * np.sin(c * 0.02 + r * 0.013)).astype(np.int32)


def show(values, table):
    lo, hi = int(values.min()), int(values.max())
    if hi == lo:
        hi += 1
    idx = ((values - lo) * (2000.0 / (hi - lo + 1))).astype(np.int32)
    np.clip(idx, 0, 1999, out=idx)
    buffer = table[idx][::-1]
    return np.ascontiguousarray(buffer[::2, ::2])


def main():
    values = frame()
    table = (np.arange(2000) * (64 / 2000.0)).astype(np.uint8)
    picture = show(values, table)
    ms = best_ms(lambda: show(values, table), runs=10)
    print("numpy: %.2f ms for a %d x %d picture" % (ms, picture.shape[1], picture.shape[0]))
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                             "build", "release", "bench", "bench_live_frame")
    if not os.path.exists(exe):
        return
    for name, t in sorted(google_benchmark(exe, repetitions=5).items()):
        print("%-28s %8.2f ms   numpy / this %.2f" % (name, t, ms / t))


main()
