#!/usr/bin/python3
"""Times a numpy brute force of the fiducial pattern search (every offset of a 50 x 50 pattern over
a 500 x 500 window: the sum of (map - map valley) x (pattern - pattern valley), accumulated one
pattern pixel at a time over all offsets), on the maps of bench/bench_fiducial.cpp, then runs that
benchmark (when built) so that both timings come from one run, and prints the ratio.

Run: /usr/bin/python3 bench/numpy_fiducial_bench.py [path to bench_fiducial]
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from bench_peer import best_ms, google_benchmark  # noqa: E402

SIDE, PAT, AT = 500, 50, 217


def maps():
    r, c = np.mgrid[0:SIDE, 0:SIDE].astype(np.int64)
    m = (r * 7919 + c * 104729) % 97
    pr, pc = np.mgrid[0:PAT, 0:PAT].astype(np.int64)
    p = (pr * 37 + pc * 91) % 500
    m[AT:AT + PAT, AT:AT + PAT] = p
    return m, p


def search(m, p):
    md = (m - m.min()).astype(np.float64)
    pd = (p - p.min()).astype(np.float64)
    n = SIDE - PAT + 1
    corr = np.zeros((n, n))
    for r in range(PAT):
        for c in range(PAT):
            corr += pd[r, c] * md[r:r + n, c:c + n]
    return np.unravel_index(np.argmax(corr), corr.shape)


def main():
    m, p = maps()
    peak = search(m, p)
    ms = best_ms(lambda: search(m, p), runs=2)
    print("numpy brute force: %.1f ms, peak offset %s" % (ms, peak))
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                             "build", "release", "bench", "bench_fiducial")
    if not os.path.exists(exe):
        return
    for name, t in sorted(google_benchmark(exe, repetitions=3).items()):
        print("%-28s %8.1f ms   numpy / this %.2f" % (name, t, ms / t))


main()
