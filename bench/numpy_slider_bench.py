#!/usr/bin/python3
"""numpy transcriptions of the slider kernels timed by bench/bench_slider.cpp, on the same
1024 x 1024 wall map: the row slopes (4 x the least-squares slope over n points, as a
correlation along the rows) and the running plane-fit rms of the band search (cumulative column
sums and a 3 x 3 solve per column), and the pole-tip row means with the five-point curvature.

Run: /usr/bin/python3 bench/numpy_slider_bench.py
"""
import timeit

import numpy as np
from scipy.ndimage import correlate1d

S = 1024
r, c = np.mgrid[0:S, 0:S]
z = 374.2 * c - 126.3 * r + ((c * 7919 + r * 104729) % 401) - 200
z -= 8000 * np.minimum(1.0, np.clip(300 - c, 0, None) / 100.0)
z -= 8000 * np.minimum(1.0, np.clip(c - 724, 0, None) / 100.0)
z = np.round(z).astype(np.int64)


def row_slope(n):
    h = (n - 1) // 2
    w = np.arange(-h, h + 1, dtype=float)
    k = 2.0 / np.sum(np.arange(1, h + 1) ** 2)
    return np.trunc(k * correlate1d(z.astype(float), w, axis=1))


def running_rms():
    zz = z.astype(float)
    cols = np.broadcast_to(c, z.shape).astype(float)
    rows = r.astype(float)
    terms = [np.ones_like(zz), cols, rows, cols * cols, cols * rows, rows * rows, zz, cols * zz, rows * zz, zz * zz]
    sums = np.cumsum(np.stack([t.sum(axis=0) for t in terms], axis=1), axis=0)
    n, sc, sr, scc, scr, srr, sz, scz, srz, szz = sums.T
    a = np.stack([np.stack([n, sc, sr], -1), np.stack([sc, scc, scr], -1), np.stack([sr, scr, srr], -1)], -2)
    b = np.stack([sz, scz, srz], -1)
    ok = np.arange(len(n)) >= 1  # one column alone fixes no x slope
    p = np.linalg.solve(a[ok], b[ok][..., None])[..., 0]
    return np.sqrt(np.maximum((szz[ok] - np.sum(p * b[ok], axis=1)) / n[ok], 0))


lev = (-800 * np.exp(-((r - 300) / 40.0) ** 2) - 500 * np.exp(-((r - 700) / 30.0) ** 2)
       + 30 * np.sin(c / 4.0) + (c * 31 + r * 17) % 23).astype(np.int64)


def levels(curve):
    reg = lev[16:S - 16].astype(float)
    if curve:
        reg = np.round(correlate1d(reg, np.array([2, -1, -2, -1, 2]) / 7.0, axis=0))[2:-2]
    return np.trunc(reg.mean(axis=1)).argmin()


for name, f in [("row slope 9", lambda: row_slope(9)), ("row slope 17", lambda: row_slope(17)),
                ("running plane rms", running_rms), ("levels", lambda: levels(0)),
                ("levels curvature", lambda: levels(1))]:
    t = min(timeit.repeat(f, number=1, repeat=5))
    print(f"{name:20s} {t * 1000:8.2f} ms")
