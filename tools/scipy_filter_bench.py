#!/usr/bin/python3
"""scipy.ndimage's uniform_filter and median_filter on the 1024 x 1024 map of
bench/bench_filters.cpp (circular aperture, 5 % holes), 5 x 5 and 49 x 49 kernels, for comparison
with BM_FilterAverage and BM_FilterMedian. scipy has no notion of no data: it filters the raw
values, no-data markers included, which is less work than skipping them, never more.

Run: env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 tools/scipy_filter_bench.py
"""
import time

import numpy as np
from scipy import ndimage

SIDE = 1024
NO_DATA = 0x7FFFFFF8
M32 = 0xFFFFFFFF


def make_map():
    y, x = np.mgrid[0:SIDE, 0:SIDE].astype(np.uint64)
    u = (x * 0x9E3779B1 + y * 0x85EBCA77) & M32
    u ^= u >> 15
    u = (u * 0x2C1B3C6D) & M32
    u ^= u >> 12
    xi, yi = x.astype(np.int64), y.astype(np.int64)
    dx, dy = xi - 511, yi - 511
    noise = ((u >> 8) % 201).astype(np.int64) - 100
    z = 2000 + 3 * dx - 2 * dy + (dx * dx + dy * dy) // 250 + noise
    inside = (2 * xi - 1023) ** 2 + (2 * yi - 1023) ** 2 <= 960 * 960
    return np.where(inside & (u % 20 != 0), z, NO_DATA).astype(np.int32)


def best(f, runs):
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        f()
        times.append(time.perf_counter() - t0)
    return min(times) * 1000


z = make_map()
zf = z.astype(np.float64)
for k in (5, 49):
    print(f"uniform_filter {k}x{k} (float64): {best(lambda: ndimage.uniform_filter(zf, size=k), 5):9.1f} ms")
for k in (5, 49):
    runs = 3 if k < 10 else 1
    print(f"median_filter  {k}x{k} (int32):   {best(lambda: ndimage.median_filter(z, size=k), runs):9.1f} ms")
