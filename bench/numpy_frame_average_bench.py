#!/usr/bin/python3
"""Times numpy's masked integer mean of 64 frames of 1024 x 1024 16-bit samples (12-bit values,
some saturated: samples at 4095 left out, a pixel saturated in the first frame 65535, the divisor
the frame count), as bench/bench_frame_average.cpp averages them, then runs that benchmark (when
built) so that both timings come from one run, and prints the ratios.

Run: /usr/bin/python3 bench/numpy_frame_average_bench.py [path to bench_frame_average]
"""
import json
import os
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SIDE, FRAMES, S = 1024, 64, 4095


def average(f):
    ok = f < S
    total = np.where(ok, f, 0).sum(axis=0, dtype=np.uint32)
    mean = (total // FRAMES).astype(np.uint16)
    mean[~ok[0]] = 65535
    return mean


def main():
    rng = np.random.default_rng(3)
    f = (3000 + rng.integers(0, 1024, (FRAMES, SIDE, SIDE))).astype(np.uint16)
    f[rng.random(f.shape) < 1 / 4096] = S
    best = 1e9
    for _ in range(5):
        t = time.perf_counter()
        average(f)
        best = min(best, time.perf_counter() - t)
    print("numpy masked mean: %.1f ms" % (best * 1e3))
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "release", "bench",
                                                             "bench_frame_average")
    if not os.path.exists(exe):
        return
    out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"], capture_output=True, text=True, check=True)
    times = {}
    for b in json.loads(out.stdout)["benchmarks"]:
        if b["name"].endswith("_median"):
            times[b["run_name"]] = b["real_time"]
    for name, ms in sorted(times.items()):
        print("%-28s %8.1f ms   numpy / this %.2f" % (name, ms, best * 1e3 / ms))
    if "BM_FrameAverage" in times and "BM_PlainSum" in times:
        print("plain summing loop / average (all threads) %.2f" % (times["BM_PlainSum"] / times["BM_FrameAverage"]))


if __name__ == "__main__":
    main()
