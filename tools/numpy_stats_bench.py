#!/usr/bin/python3
"""The percentile heights and the 65536-bin histogram of bench/bench_stats.cpp done with numpy, on
the same 1024 x 1024 map (circular aperture, 5 % holes), for comparison with BM_PercentileHeights,
BM_PeakValley and BM_Histogram65536.

Run: env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 tools/numpy_stats_bench.py
"""
import time

import numpy as np

SIDE = 1024
NO_DATA = 0x7FFFFFF8
M32 = 0xFFFFFFFF
BINS = 65536


def make_map():
    y, x = np.mgrid[0:SIDE, 0:SIDE].astype(np.uint64)
    u = (x * 0x9E3779B1 + y * 0x85EBCA77) & M32
    u ^= u >> 15
    u = (u * 0x2C1B3C6D) & M32
    u ^= u >> 12
    xi, yi = x.astype(np.int64), y.astype(np.int64)
    dx, dy = xi - 511, yi - 511
    noise = ((u >> 8) % 201).astype(np.int64) - 100
    z = 37 * (2000 + 3 * dx - 2 * dy + (dx * dx + dy * dy) // 250 + noise)
    inside = (2 * xi - 1023) ** 2 + (2 * yi - 1023) ** 2 <= 960 * 960
    return np.where(inside & (u % 20 != 0), z, NO_DATA).astype(np.int32)


def best_of(f, repeat=7):
    best = float("inf")
    for _ in range(repeat):
        t = time.perf_counter()
        f()
        best = min(best, time.perf_counter() - t)
    return best * 1e3


def main():
    z = make_map()

    def peak_valley():
        v = z[z < NO_DATA]
        return v.max() - v.min(), v.mean()

    def percentiles():
        v = z[z < NO_DATA]
        return np.percentile(v, [0.5, 99.5])

    def histogram():
        v = z[z < NO_DATA]
        return np.histogram(v, bins=BINS, range=(v.min(), v.max() + 1))

    print("numpy %s, map %d x %d, %d valid values" % (np.__version__, SIDE, SIDE, int((z < NO_DATA).sum())))
    print("peak-to-valley and mean: %8.2f ms" % best_of(peak_valley))
    print("two percentiles:         %8.2f ms" % best_of(percentiles))
    print("histogram, %d bins:   %8.2f ms" % (BINS, best_of(histogram)))


if __name__ == "__main__":
    main()
