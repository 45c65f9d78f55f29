#!/usr/bin/python3
"""numpy/scipy doing the test/reference division of bench/bench_ref_tst.cpp on the same map (the
1024 x 1024 aperture map with 5 % holes and 20000 counts added over its right half), timed in the
same run as that program, with the ratios.

  Histogram   the combined map cut to the data's window; the histogram of its valid points (256
              bins) smoothed over 11 bins, its peaks (scipy.signal.find_peaks) and their half
              widths (peak_widths, rel_height 0.5); the reference and test areas as the points in
              their level bands, each cut to its own window; peak and valley of the combined map
  Median 49   the same with a 49 x 49 median of the combined map first: the holes and the outside
              of the aperture given their nearest valid value (scipy.ndimage.distance_transform_edt),
              then scipy.ndimage.median_filter over the window (ours takes the median of each
              window's valid points only)
  Editor      the test mask (a circle) and the reference mask (a rectangle) each narrowed to the
              valid points under it, the combined map cut to the union of the two windows, the
              areas cut out and masked; peak and valley of the combined map
Then, in every row, the processing of the two areas: the reference's plane (least squares,
numpy.linalg.lstsq); per area its data window, its own plane before and after the removal of the
surface (none is removed in these runs) and its peak and valley; the combined map rebuilt from the
areas' valid points and cut to its data window, with its peak and valley.

Our figures are Google Benchmark's real time. Run from the repository root after
scripts/build release:
  env -u OPENBLAS_CORETYPE /usr/bin/python3 bench/scipy_ref_tst_bench.py
"""
import os
import sys
import time

import numpy as np
import scipy.ndimage as ndi
from scipy.signal import find_peaks, peak_widths

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools"))
from aperture_map import NO_DATA, SIDE, make_aperture_map  # noqa: E402
from bench_runs import best_real_times  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BINARY = os.path.join(HERE, "..", "build", "release", "bench", "bench_ref_tst")
STEP = 20000


def box(valid):
    ys = np.flatnonzero(valid.any(axis=1))
    xs = np.flatnonzero(valid.any(axis=0))
    return slice(ys[0], ys[-1] + 1), slice(xs[0], xs[-1] + 1)


def area(tr, keep):
    b = box(keep)
    return np.where(keep[b], tr[b], NO_DATA), (b[0].start, b[1].start)


def plane(a):
    ok = a != NO_DATA
    ys, xs = np.nonzero(ok)
    m = np.stack([np.ones(len(xs)), ys - ys.mean(), xs - xs.mean()], axis=1)
    return np.linalg.lstsq(m, a[ok].astype(float), rcond=None)[0]


def process_areas(shape, areas):
    """areas: (map, (y0, x0)) of the reference first, then the test area."""
    plane(areas[0][0])
    for a, _ in areas:
        b = box(a != NO_DATA)
        w = a[b]
        plane(w)
        plane(w)
        v = w[w != NO_DATA]
        v.min(), v.max()
    tr = np.full(shape, NO_DATA, dtype=np.int32)
    for a, (y0, x0) in areas:
        ok = a != NO_DATA
        region = tr[y0:y0 + a.shape[0], x0:x0 + a.shape[1]]
        region[ok] = a[ok]
    b = box(tr != NO_DATA)
    tr = tr[b]
    v = tr[tr != NO_DATA]
    return v.min(), v.max()


def histogram_run(z, median):
    valid = z != NO_DATA
    b = box(valid)
    tr = z[b].copy()
    ok = valid[b]
    if median:
        _, (iy, ix) = ndi.distance_transform_edt(~ok, return_indices=True)
        tr = np.where(ok, ndi.median_filter(tr[iy, ix], size=49, mode="nearest"), NO_DATA)
    values = tr[ok]
    counts, _ = np.histogram(values, bins=256)
    smooth = np.convolve(counts, np.ones(11) / 11, mode="same")
    peaks, _ = find_peaks(smooth, height=1e-4 * smooth.max())
    widths = peak_widths(smooth, peaks, rel_height=0.5)
    if len(peaks) < 2:
        raise SystemExit("fewer than two peaks")
    ref = area(tr, ok & (tr >= -5000) & (tr <= STEP // 2))
    test = area(tr, ok & (tr >= STEP // 2) & (tr <= 2 * STEP))
    return values.min(), values.max(), widths, process_areas(tr.shape, [ref, test])


def editor_run(z, test_mask, ref_mask):
    valid = z != NO_DATA
    tb, rb = box(test_mask & valid), box(ref_mask & valid)
    u = (slice(min(tb[0].start, rb[0].start), max(tb[0].stop, rb[0].stop)),
         slice(min(tb[1].start, rb[1].start), max(tb[1].stop, rb[1].stop)))
    tr = z[u].copy()
    ok = valid[u]
    values = tr[ok]

    def cut(b, m):
        sub = (slice(b[0].start - u[0].start, b[0].stop - u[0].start),
               slice(b[1].start - u[1].start, b[1].stop - u[1].start))
        return np.where(m[b], tr[sub], NO_DATA), (sub[0].start, sub[1].start)

    return values.min(), values.max(), process_areas(tr.shape, [cut(rb, ref_mask), cut(tb, test_mask)])


def best_of(n, f):
    best = float("inf")
    for _ in range(n):
        t0 = time.perf_counter()
        f()
        best = min(best, (time.perf_counter() - t0) * 1000)
    return best


def main():
    ours = best_real_times(BINARY)
    z = make_aperture_map()
    z[:, SIDE // 2:] = np.where(z[:, SIDE // 2:] != NO_DATA, z[:, SIDE // 2:] + STEP, NO_DATA)
    y, x = np.mgrid[0:SIDE, 0:SIDE]
    test_mask = np.hypot(x - 300, y - 512) <= 200
    ref_mask = (x >= 600) & (x < 900) & (y >= 300) & (y < 700)
    rows = (("Histogram", "BM_RefTstHistogram/real_time", lambda: histogram_run(z, False), 5),
            ("Histogram, median 49", "BM_RefTstHistogramMedian49/real_time", lambda: histogram_run(z, True), 2),
            ("Editor", "BM_RefTstEditor/real_time", lambda: editor_run(z, test_mask, ref_mask), 5))
    for name, key, f, n in rows:
        peer = best_of(n, f)
        print(f"{name:22s} ours {ours[key]:9.2f} ms   numpy/scipy {peer:9.2f} ms   "
              f"numpy-scipy / ours {peer / ours[key]:6.2f}  (above 1: we are faster)")


if __name__ == "__main__":
    main()
