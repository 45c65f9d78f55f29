#!/usr/bin/python3
"""The percentile heights and the 65536-bin histogram of bench/bench_stats.cpp done with numpy, on
the same 1024 x 1024 map (circular aperture, 5 % holes), for comparison with BM_PercentileHeights,
BM_PeakValley and BM_Histogram65536.

Run: env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 tools/numpy_stats_bench.py
"""
import time

import numpy as np

from aperture_map import NO_DATA, SIDE, make_aperture_map

BINS = 65536


def make_map():
    return make_aperture_map(37)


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
