#!/usr/bin/python3
"""Times numpy doing what one pass of the multi-test map does on bench/bench_multi_test.cpp's map:
ten nodes, each a 120 x 200 test rectangle and a 60 x 200 reference rectangle cut out of a
1024 x 1024 map with holes, the least-squares plane of the reference removed from both areas and
their peak-to-valley found; then runs that benchmark (when built) and prints the ratio.

Run: /usr/bin/python3 bench/numpy_multi_test_bench.py [path to bench_multi_test]
"""
import json
import os
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SIDE = 1024


def node(z, valid, x0, y0, w, h, rx0, ry0, rw, rh):
    t = z[y0:y0 + h, x0:x0 + w]
    tv = valid[y0:y0 + h, x0:x0 + w]
    r = z[ry0:ry0 + rh, rx0:rx0 + rw]
    rv = valid[ry0:ry0 + rh, rx0:rx0 + rw]
    ry, rx = np.nonzero(rv)
    a = np.column_stack([np.ones(rx.size), rx + rx0, ry + ry0])
    c, *_ = np.linalg.lstsq(a, r[rv], rcond=None)
    ty, tx = np.nonzero(tv)
    tt = t[tv] - (c[0] + c[1] * (tx + x0) + c[2] * (ty + y0))
    rr = r[rv] - a @ c
    return tt.max() - tt.min(), rr.max() - rr.min()


def main():
    rng = np.random.default_rng(124)
    y, x = np.mgrid[0:SIDE, 0:SIDE]
    z = (2000 + 3 * x - 2 * y + ((x - 511) ** 2 + (y - 511) ** 2) / 250 + rng.integers(-100, 101, (SIDE, SIDE))).astype(float)
    valid = rng.random((SIDE, SIDE)) >= 0.05
    # The median of several passes, as the benchmark reports its own: the first pass also pays for
    # numpy's first least-squares call.
    passes = []
    for _ in range(7):
        t = time.perf_counter()
        for i in range(10):
            cx, cy = 236 + (i % 5) * 130, 312 + (i // 5) * 200
            node(z, valid, cx - 60, cy - 100, 120, 200, cx + 30, cy + 100, 60, 200)
        passes.append((time.perf_counter() - t) * 1e3)
    peer = sorted(passes)[len(passes) // 2]
    print("numpy BM_MultiTestPass %10.1f ms" % peer)
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "release", "bench", "bench_multi_test")
    if not os.path.exists(exe):
        return
    out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"], capture_output=True, text=True, check=True)
    for b in json.loads(out.stdout)["benchmarks"]:
        if b["name"].endswith("_median"):
            ms = b["real_time"]
            print("%-24s %8.1f ms   numpy / this %6.2f" % (b["run_name"], ms, peer / ms))


if __name__ == "__main__":
    main()
