#!/usr/bin/python3
"""Times numpy on the work of bench/bench_data_ops.cpp: the masked sum and count of 32 phase maps
of 512², 1024² and 2048² with the rounded average where at least 2 maps hold data, and a 37-term
Zernike surface over 1024 x 1024 evaluated from its polynomials inside the unit circle, in
alternating rounds with the C++ benchmark so that both timings come from one run, and prints the
ratios numpy / ours (above 1: ours is faster). The one-thread rows and numpy run on one core
(--core); the 4-thread rows of ours run on that core and the three before it, numpy still on the
one core (it uses one thread).

Run: /usr/bin/python3 bench/numpy_data_ops_bench.py [--core N] [--rounds R] [--exe bench_data_ops]
"""
import argparse
import json
import math
import os
import statistics
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SIDE = 1024
SIDES = (512, 1024, 2048)
FILES = 32
NO_DATA = 0x7FFFFFF8
# The 37 terms as (n, m, cosine?) in their usual order.
TERMS = [(0, 0, 1), (1, 1, 1), (1, 1, 0), (2, 0, 1), (2, 2, 1), (2, 2, 0), (3, 1, 1), (3, 1, 0), (4, 0, 1),
         (3, 3, 1), (3, 3, 0), (4, 2, 1), (4, 2, 0), (5, 1, 1), (5, 1, 0), (6, 0, 1), (4, 4, 1), (4, 4, 0),
         (5, 3, 1), (5, 3, 0), (6, 2, 1), (6, 2, 0), (7, 1, 1), (7, 1, 0), (8, 0, 1), (5, 5, 1), (5, 5, 0),
         (6, 4, 1), (6, 4, 0), (7, 3, 1), (7, 3, 0), (8, 2, 1), (8, 2, 0), (9, 1, 1), (9, 1, 0), (10, 0, 1),
         (12, 0, 1)]


def best(f, repeat=5):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return min(times) * 1000


def average(maps):
    valid = maps != NO_DATA
    total = np.where(valid, maps, 0).sum(axis=0, dtype=np.float64)
    count = valid.sum(axis=0)
    q = total / np.maximum(count, 1)
    avg = np.sign(q) * np.floor(np.abs(q) + 0.5)
    return np.where(count >= 2, avg, NO_DATA).astype(np.int32)


def radial(n, m, rho):
    r = np.zeros_like(rho)
    for k in range((n - m) // 2 + 1):
        c = (-1) ** k * math.factorial(n - k) / (
            math.factorial(k) * math.factorial((n + m) // 2 - k) * math.factorial((n - m) // 2 - k))
        r += c * rho ** (n - 2 * k)
    return r


def zernike(coef):
    c = (SIDE - 1) // 2
    y, x = np.mgrid[0:SIDE, 0:SIDE]
    dx, dy = (x - c) / (SIDE / 2), (c - y) / (SIDE / 2)
    rho, theta = np.hypot(dx, dy), np.arctan2(dy, dx)
    z = np.zeros((SIDE, SIDE))
    for a, (n, m, cos) in zip(coef, TERMS):
        z += a * radial(n, m, rho) * (np.cos(m * theta) if cos else np.sin(m * theta))
    return np.where(rho <= 1, np.round(z), NO_DATA).astype(np.int32)


def ours_ms(exe, cores, pattern):
    """{benchmark name: real time in ms} of one run of the benchmarks matching pattern on cores."""
    out = subprocess.run(["taskset", "-c", cores, exe, "--benchmark_format=json", f"--benchmark_filter={pattern}"],
                         capture_output=True, text=True, check=True).stdout
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    return {b["name"].removesuffix("/real_time"): b["real_time"] * scale[b.get("time_unit", "ns")]
            for b in json.loads(out)["benchmarks"]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--core", type=int, default=os.cpu_count() - 1)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--exe", default=os.path.join(HERE, "..", "build", "release", "bench", "bench_data_ops"))
    args = parser.parse_args()
    os.sched_setaffinity(0, {args.core})
    four = f"{args.core - 3}-{args.core}"
    rng = np.random.default_rng(79)
    coef = np.array([100.0 * (i + 1) * (-1 if i % 2 else 1) for i in range(37)])
    mine, theirs = {}, {}
    for _ in range(args.rounds):
        for side in SIDES:
            maps = rng.integers(-(2**26), 2**26, size=(FILES, side, side), dtype=np.int32)
            maps[rng.random((FILES, side, side)) < 1 / 16] = NO_DATA
            theirs.setdefault(side, []).append(best(lambda: average(maps), 3))
            del maps
        theirs.setdefault("zernike", []).append(best(lambda: zernike(coef), 3))
        for cores, pattern in ((str(args.core), "threads:1|Zernike"), (four, "threads:4")):
            for name, ms in ours_ms(args.exe, cores, pattern).items():
                mine.setdefault(name, []).append(ms)
    mine = {k: statistics.median(v) for k, v in mine.items()}
    theirs = {k: statistics.median(v) for k, v in theirs.items()}
    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    print(f"core {args.core} (4 threads: cores {four}), medians of {args.rounds} alternating rounds, load {load}")
    for name, t in sorted(mine.items()):
        if name.startswith("BM_AverageFiles/"):
            side = int(name.split("side:")[1].split("/")[0])
            ref = theirs[side]
        elif name.startswith("BM_ZernikeSurface37"):
            ref = theirs["zernike"]
        else:
            print(f"{name:44s} ours {t:9.2f} ms")
            continue
        print(f"{name:44s} numpy {ref:9.2f} ms   ours {t:9.2f} ms   numpy / ours {ref / t:6.2f}")


if __name__ == "__main__":
    main()
