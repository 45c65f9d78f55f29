#!/usr/bin/python3
"""Times numpy transcriptions of the focus scans' contrast kernels on 1024 x 1024 frames of 8 and
16 bits (the sparse pixel patterns as index arrays, the per-pixel maxima and frame indices kept
as bench/bench_autofocus_kernels.cpp keeps them), then runs that benchmark (when built) so that
both timings come from one run, and prints the ratios and the time against the shortest frame
period of the simulated camera modes (60 Hz).

Run: /usr/bin/python3 bench/numpy_autofocus_kernels_bench.py [path to bench_autofocus_kernels]
"""
import json
import os
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SIDE = 1024
PERIOD_MS = 1000 / 60


def patterns():
    r = np.arange(SIDE)[:, None]
    c = np.arange(SIDE)[None, :]
    fringe = (r % 12 < 4) | (c % 12 < 4)
    image = (r % 8 < 4) & (c % 8 < 3) & (r < SIDE - 1) & (c < SIDE - 1)
    return np.nonzero(fringe), np.nonzero(image)


def fringe(a, b, sel, fm, cm, frame, threshold=10):
    d = np.abs(a[sel].astype(np.int32) - b[sel])
    total = int(d[d >= threshold].sum())
    cur = cm[sel]
    better = d > cur
    cm[sel] = np.where(better, d, cur)
    fm[sel] = np.where(better, frame, fm[sel])
    return total


def image(p, sel, fm, cm, frame):
    j, c = sel
    p = p.astype(np.int32)
    g = np.abs(p[j, c] - p[j + 1, c + 1]) + np.abs(p[j, c + 1] - p[j + 1, c])
    total = int(g.sum())
    cur = cm[sel]
    better = g > cur
    cm[sel] = np.where(better, np.minimum(g, 65535), cur)
    fm[sel] = np.where(better, frame, fm[sel])
    return total


def best_of(fn, n=5):
    best = 1e9
    for _ in range(n):
        t = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t)
    return best * 1e3


def main():
    rng = np.random.default_rng(5)
    fsel, isel = patterns()
    peer = {}
    for es, top in ((1, 256), (2, 4096)):
        dt = np.uint8 if es == 1 else np.uint16
        a = rng.integers(0, top, (SIDE, SIDE)).astype(dt)
        b = rng.integers(0, top, (SIDE, SIDE)).astype(dt)
        fm = np.zeros((SIDE, SIDE), np.int32)
        cm = np.zeros((SIDE, SIDE), np.uint16)
        peer["BM_FringeContrast/%d" % es] = best_of(lambda: fringe(a, b, fsel, fm, cm, 3))
        peer["BM_ImageContrast/%d" % es] = best_of(lambda: image(a, isel, fm, cm, 3))
    for k, v in sorted(peer.items()):
        print("numpy %-24s %8.2f ms" % (k, v))
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "release", "bench",
                                                             "bench_autofocus_kernels")
    if not os.path.exists(exe):
        return
    out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"], capture_output=True, text=True, check=True)
    for b in json.loads(out.stdout)["benchmarks"]:
        if b["name"].endswith("_median") and b["run_name"] in peer:
            ms = b["real_time"] / 1e3
            print("%-24s %8.3f ms   numpy / this %6.1f   frame period / this %6.1f" %
                  (b["run_name"], ms, peer[b["run_name"]] / ms, PERIOD_MS / ms))


if __name__ == "__main__":
    main()
