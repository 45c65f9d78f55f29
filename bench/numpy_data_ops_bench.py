#!/usr/bin/python3
"""Times numpy on the work of bench/bench_data_ops.cpp: the masked sum and count of 32 phase maps
of 1024 x 1024 with the rounded average where at least 2 maps hold data, and a 37-term Zernike
surface over 1024 x 1024 evaluated from its polynomials inside the unit circle. Then runs the C++
benchmark (when built) so that both timings come from one run, and prints the ratios.

Run: /usr/bin/python3 bench/numpy_data_ops_bench.py [path to bench_data_ops]
"""
import json
import math
import os
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SIDE = 1024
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


def main():
    rng = np.random.default_rng(79)
    maps = rng.integers(-(2**26), 2**26, size=(FILES, SIDE, SIDE), dtype=np.int32)
    maps[rng.random((FILES, SIDE, SIDE)) < 1 / 16] = NO_DATA
    coef = np.array([100.0 * (i + 1) * (-1 if i % 2 else 1) for i in range(37)])
    numpy_ms = {"BM_AverageFiles": best(lambda: average(maps)),
                "BM_ZernikeSurface37": best(lambda: zernike(coef), 3)}
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "release", "bench",
                                                           "bench_data_ops")
    ours = {}
    if os.path.exists(exe):
        out = subprocess.run([exe, "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
        ours = {b["name"].split("/")[0]: b["real_time"] for b in json.loads(out)["benchmarks"]}
    for name, ms in numpy_ms.items():
        line = f"{name:22s} numpy {ms:9.2f} ms"
        if name in ours:
            line += f"   ours {ours[name]:9.2f} ms   numpy / ours {ms / ours[name]:6.2f}"
        print(line)


if __name__ == "__main__":
    main()
