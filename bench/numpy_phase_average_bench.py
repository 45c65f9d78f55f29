#!/usr/bin/python3
"""Times numpy doing the averaging steps of a phase measurement as bench/bench_phase_average.cpp
does them: 16 maps of 1024 x 1024 phase counts with holes, each map's piston (least-squares mean)
removed and accumulated with a count, each map's least-squares plane removed and summed with its
square, then the average over at least 8 samples and the population standard deviation. Then it
runs that benchmark (when built) and prints the ratio.

Run: /usr/bin/python3 bench/numpy_phase_average_bench.py [path to bench_phase_average]
"""
import json
import os
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SIDE, MAPS, NO_DATA = 1024, 16, 0x7FFFFFF8


def half_away(x):
    return np.sign(x) * np.floor(np.abs(x) + 0.5)


def average(maps):
    y, x = np.mgrid[0:SIDE, 0:SIDE]
    total = np.zeros((SIDE, SIDE), np.int64)
    count = np.zeros((SIDE, SIDE), np.int16)
    plane_sum = np.zeros((SIDE, SIDE), np.int64)
    squares = np.zeros((SIDE, SIDE), np.float64)
    all_valid = np.ones((SIDE, SIDE), bool)
    for m in maps:
        valid = m < NO_DATA
        v = m[valid].astype(np.float64)
        piston = np.where(valid, m - half_away(v.mean()).astype(np.int64), 0)
        total += piston
        count += valid
        a = np.stack([np.ones(v.size), x[valid], y[valid]], axis=1)
        c, *_ = np.linalg.lstsq(a, v, rcond=None)
        p = np.where(valid, m - half_away(c[0] + c[1] * x + c[2] * y).astype(np.int64), 0)
        plane_sum += p
        squares += p.astype(np.float64) ** 2
        all_valid &= valid
    avg = np.where(count >= MAPS // 2, half_away(total / np.maximum(count, 1)), NO_DATA)
    mean = plane_sum / MAPS
    std = np.where(all_valid, half_away(np.sqrt(np.maximum(squares / MAPS - mean * mean, 0))), NO_DATA)
    return avg, std


def main():
    rng = np.random.default_rng(5)
    y, x = np.mgrid[0:SIDE, 0:SIDE]
    sphere = (0.02 * ((x - 512.0) ** 2 + (y - 512.0) ** 2)).astype(np.int64)
    maps = []
    for k in range(MAPS):
        m = (sphere + 300 * k + rng.integers(0, 32, (SIDE, SIDE))).astype(np.int32)
        m[rng.random(m.shape) < 1 / 1024] = NO_DATA
        maps.append(m)
    best = 1e9
    for _ in range(3):
        t = time.perf_counter()
        average(maps)
        best = min(best, time.perf_counter() - t)
    print("numpy averaging steps: %.1f ms" % (best * 1e3))
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "release", "bench",
                                                             "bench_phase_average")
    if not os.path.exists(exe):
        return
    out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"], capture_output=True, text=True, check=True)
    for b in json.loads(out.stdout)["benchmarks"]:
        if b["name"].endswith("_median"):
            print("%-20s %8.1f ms   numpy / this %.2f" % (b["run_name"], b["real_time"], best * 1e3 / b["real_time"]))


if __name__ == "__main__":
    main()
