#!/usr/bin/python3
"""scipy.ndimage.label with its per-label reductions on the thresholded maps of
bench/bench_areal_features.cpp (2048 x 2048, 500 sin(2 pi x / 37) sin(2 pi y / 43)), timed in the same
run as that program, with the ratios.

  peaks/valleys  for the points at or above 1 and at or below -2 (band 2): label (4-connected), then per
                 label the area (ndimage.sum), the sum of heights (mean), maximum_position or
                 minimum_position and the extreme value; both kinds
  summits        the strict 4-neighbour maxima of the interior (numpy comparisons with the
                 threshold 1), with height, mean height, slope and Laplacian radius

Our figures are Google Benchmark's real time. Run from the repository root after
scripts/build release:
  env -u OPENBLAS_CORETYPE /usr/bin/python3 bench/scipy_areal_features_bench.py
"""
import os

import numpy as np
import scipy.ndimage as ndi
import bench_runs  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BINARY = os.path.join(HERE, "..", "build", "release", "bench", "bench_areal_features")
SIDE = 2048
FOUR = ndi.generate_binary_structure(2, 1)


def make_map():
    y, x = np.mgrid[0:SIDE, 0:SIDE].astype(float)
    return np.floor(500 * np.sin(2 * np.pi * x / 37) * np.sin(2 * np.pi * y / 43) + 0.5).astype(np.int64)


def peaks_valleys(z, times):
    for name, keep, extreme in (("peaks", z >= 1, ndi.maximum_position), ("valleys", z <= -2, ndi.minimum_position)):
        def one():
            labels, n = ndi.label(keep, structure=FOUR)
            ids = np.arange(1, n + 1)
            area = ndi.sum(keep, labels, ids)
            total = ndi.sum(z, labels, ids)
            pos = extreme(z, labels, ids)
            return n, area, np.trunc(total / area), pos, z[tuple(np.array(pos).T)]
        bench_runs.timed(times, name, one)


def summits(z, times):
    def one():
        f = z[1:-1, 1:-1]
        g, h, l, m = z[1:-1, :-2], z[1:-1, 2:], z[:-2, 1:-1], z[2:, 1:-1]
        s = (f > g + 1) & (f > h + 1) & (f > l + 1) & (f > m + 1)
        ys, xs = np.nonzero(s)
        fv, gv, hv, lv, mv = (a[ys, xs] for a in (f, g, h, l, m))
        mean = fv - (gv + hv + lv + mv) // 4
        slope = np.floor(np.sqrt(8.0 * ((gv - fv) ** 2 + (hv - fv) ** 2 + (lv - fv) ** 2 + (mv - fv) ** 2)) + 0.5)
        lap = (hv + gv - 2 * fv) + (mv + lv - 2 * fv)
        return len(ys), mean, slope, -2.0 / lap
    bench_runs.timed(times, "summits", one)


def main():
    ours = bench_runs.best_real_times(BINARY)
    z = make_map()
    pv, pv_times = bench_runs.best_numpy_run(3, peaks_valleys, z)
    su, su_times = bench_runs.best_numpy_run(3, summits, z)
    for label, cell, theirs, times in (("peaks+valleys", ours["BM_PeaksValleys/2048/0/real_time"], pv, pv_times),
                                       ("summits", ours["BM_Summits/2048/real_time"], su, su_times)):
        print(f"{label:14s} {SIDE} x {SIDE}: cell {cell:8.1f} ms, scipy {theirs:8.1f} ms (" +
              ", ".join(f"{k} {v * 1000:.0f}" for k, v in times.items()) +
              f"), scipy / cell {theirs / cell:5.2f}  (above 1: we are faster)")
    print(f"peaks+valleys with shapes: cell {ours['BM_PeaksValleys/2048/1/real_time']:8.1f} ms; "
          f"re-sort only: {ours['BM_PeaksValleysResort/2048/real_time']:8.2f} ms")


if __name__ == "__main__":
    main()
