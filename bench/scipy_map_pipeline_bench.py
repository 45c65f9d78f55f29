#!/usr/bin/python3
"""numpy/scipy doing the phase map pipeline of bench/bench_map_pipeline.cpp on the same 1024 x 1024
aperture map, timed in the same run as that program, with the ratios.

  mask      validity and a circle of radius 450, then the bounding window of what is left
  trim      one pass: scipy.ndimage.binary_erosion with the 4-neighbour cross
  plane     least squares over the valid points (numpy.linalg.lstsq, 3 unknowns)
  remove    the fitted plane rounded and subtracted at the valid points
  spikes    rms, then the mean of the valid 3 x 3 neighbours (scipy.ndimage.correlate of values and
            counts) and the points too far from it dropped
  median    scipy.ndimage.median_filter 5 x 5, kept where the whole kernel holds data
  pv        peak, valley, mean, rms and radius of the valid points

Our figures are Google Benchmark's real time. Run from the repository root after
scripts/build release:
  env -u OPENBLAS_CORETYPE /usr/bin/python3 bench/scipy_map_pipeline_bench.py
"""
import os
import sys
import time

import numpy as np
import scipy.ndimage as ndi

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools"))
from aperture_map import NO_DATA, make_aperture_map  # noqa: E402
from bench_runs import best_real_times  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BINARY = os.path.join(HERE, "..", "build", "release", "bench", "bench_map_pipeline")


def pipeline(base, times):
    def timed(name, f):
        t0 = time.perf_counter()
        r = f()
        times[name] = times.get(name, 0.0) + (time.perf_counter() - t0)
        return r

    n = base.shape[0]

    def mask():
        z = base.astype(np.int64)
        y, x = np.mgrid[0:n, 0:n]
        valid = (base != NO_DATA) & ((x - 511.5) ** 2 + (y - 511.5) ** 2 < 450.0 ** 2)
        rows, cols = np.nonzero(valid.any(1))[0], np.nonzero(valid.any(0))[0]
        sl = (slice(rows[0], rows[-1] + 1), slice(cols[0], cols[-1] + 1))
        return z[sl].copy(), valid[sl].copy()

    z, valid = timed("mask", mask)
    cross = np.array([[0, 1, 0], [1, 1, 1], [0, 1, 0]], bool)
    valid = timed("trim", lambda: ndi.binary_erosion(valid, cross, border_value=0))
    h, w = valid.shape
    cy, cx = (h - 1) // 2, (w - 1) // 2

    def plane():
        ys, xs = np.nonzero(valid)
        a = np.stack([np.ones(len(xs)), ys - cy, xs - cx], 1).astype(float)
        coef, *_ = np.linalg.lstsq(a, z[ys, xs].astype(float), rcond=None)
        return coef, ys, xs

    coef, ys, xs = timed("plane", plane)

    def remove():
        s = coef[0] + coef[1] * (ys - cy) + coef[2] * (xs - cx)
        z[ys, xs] -= np.round(s).astype(np.int64)

    timed("remove", remove)

    def spikes():
        v = np.where(valid, z, 0).astype(float)
        rms = np.sqrt(np.mean(v[valid] ** 2))
        k = np.ones((3, 3))
        k[1, 1] = 0
        sums = ndi.correlate(v, k, mode="constant")
        counts = ndi.correlate(valid.astype(float), k, mode="constant")
        mean = np.trunc(sums / np.maximum(counts, 1))
        return valid & ~((counts >= 4) & (np.abs(v - mean) > int(3.0 * rms + 0.5)))

    valid = timed("spikes", spikes)

    def median():
        full = ndi.binary_erosion(valid, np.ones((5, 5), bool), border_value=0)
        return ndi.median_filter(z, size=5, mode="constant"), full

    z, valid = timed("median", median)

    def pv():
        vals = z[valid]
        yy, xx = np.nonzero(valid)
        return (vals.max() - vals.min(), vals.mean(), np.sqrt(np.mean(vals.astype(float) ** 2)),
                np.sqrt(np.max((xx - cx) ** 2 + (yy - cy) ** 2)))

    timed("pv", pv)


def main():
    ours = best_real_times(BINARY)
    base = make_aperture_map()
    runs = 5
    best = None
    for _ in range(runs):
        times = {}
        t0 = time.perf_counter()
        pipeline(base, times)
        total = (time.perf_counter() - t0) * 1000
        if best is None or total < best[0]:
            best = (total, times)
    total, times = best
    kernels = sum(v for k, v in ours.items() if k.startswith("BM_Kernel/"))
    print(f"pipeline (cell)            {ours['BM_Pipeline/real_time']:9.2f} ms")
    print(f"kernels called in a row    {ours['BM_KernelChain/real_time']:9.2f} ms")
    print(f"sum of kernels alone       {kernels:9.2f} ms")
    print(f"numpy/scipy same steps     {total:9.2f} ms   " +
          ", ".join(f"{k} {v * 1000:.1f}" for k, v in times.items()))
    print(f"pipeline / kernel sum      {ours['BM_Pipeline/real_time'] / kernels:9.3f}")
    print(f"pipeline / kernel chain    {ours['BM_Pipeline/real_time'] / ours['BM_KernelChain/real_time']:9.3f}")
    print(f"numpy-scipy / pipeline     {total / ours['BM_Pipeline/real_time']:9.2f}  (above 1: we are faster)")


if __name__ == "__main__":
    main()
