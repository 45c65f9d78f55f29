#!/usr/bin/python3
"""Times a numpy float32 transcription of the similar-value average filter (49 x 49 box, mode 1,
border kept) on a 1024 x 1024 map like the one of bench/bench_average_near.cpp, each box term a
whole-map array operation, then runs that benchmark (when built) and prints the ratios.

Run: /usr/bin/python3 bench/numpy_average_near_bench.py [path to bench_average_near]
"""
import json
import os
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SIDE, BOX, NODATA = 1024, 49, 0x7FFFFFF8


def average_near(m):
    h = BOX // 2
    P = np.full((SIDE + 2 * h, SIDE + 2 * h), NODATA, np.int64)
    P[h:h + SIDE, h:h + SIDE] = m
    c = m.astype(np.int64)
    s = np.zeros((SIDE, SIDE), np.float32)
    n = np.zeros((SIDE, SIDE), np.int32)
    for v in range(BOX):
        for u in range(BOX):
            d = P[v:v + SIDE, u:u + SIDE]
            ok = (d < NODATA) & (np.abs(d - c) <= 65535)
            s += np.where(ok, d.astype(np.float32), np.float32(0))
            n += ok
    with np.errstate(divide="ignore", invalid="ignore"):
        mean = np.trunc(s / n.astype(np.float32))
    good = (n > BOX * BOX // 8) & (c < NODATA)
    return np.where(good, c - np.where(good, mean, 0).astype(np.int64), NODATA)


def main():
    rng = np.random.default_rng(158)
    y, x = np.mgrid[0:SIDE, 0:SIDE]
    m = (30000 * np.sin(x / 40.0) * np.cos(y / 55.0)).astype(np.int64) + rng.integers(0, 1024, (SIDE, SIDE))
    m[x > 600] += 200000
    m[rng.random((SIDE, SIDE)) < 1 / 64] = NODATA
    t = time.perf_counter()
    average_near(m)
    peer = (time.perf_counter() - t) * 1e3
    print("numpy BM_AverageNear %10.1f ms" % peer)
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "release", "bench",
                                                             "bench_average_near")
    if not os.path.exists(exe):
        return
    out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"], capture_output=True, text=True, check=True)
    for b in json.loads(out.stdout)["benchmarks"]:
        if b["name"].endswith("_median"):
            ms = b["real_time"]
            print("%-24s %8.1f ms   numpy / this %6.1f" % (b["run_name"], ms, peer / ms))


if __name__ == "__main__":
    main()
