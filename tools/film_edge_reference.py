#!/usr/bin/python3
"""The film's edge in the histogram of top against thickness, recomputed with numpy from the maps a
films run leaves in its diagnostic folder (tests/analysis).

    film_edge_reference.py DIAG WAVELENGTH_M QUOR_RES

From "histogram-finial.dat" (R): the slope map S[r][c] = (R[r][c] - R[r+1][c]) + (R[r][c] - R[r][c-1])
(R taken as 0 past the last row and before the first column, S without value on its border), the
dense-bin count of R (the bins at or above the count whose bins, added from the largest count down,
first pass a fifth of all points), and the slope level GT: slopes below 0 count as 0, and GT is the
level, from the largest slope down, at which as many bins lie at or above it as R has dense bins.
From "path.dat" (the path's points marked 1000) and R: the line row = t col + c fitted by least
squares weighted by R at the points, and with the smallest top and thickness of "tmpTop0.dat" and
"tmpThick0.dat" (over the pixels valid in both) and the bin width trunc(0.2 um / u), u the
micrometres per count (wavelength / 2 / counts per fringe), the edge's ends
F2 = Hmin + c1 w, F1 = Hmin + c2 w, T2 = Tmin + round(c1 t + c) w, T1 = Tmin + round(c2 t + c) w
(c1 the first point's column, the path running to lower columns; round half away from zero).

Prints "slope" and the slope map row by row ("nan" without value), then
"gt MAXSLOPE GT", "points N", "ends iF1 iT1 iF2 iT2".
"""
import sys

import numpy as np

sys.path.insert(0, __file__.rsplit("/", 1)[0])
from read_data_file import read  # noqa: E402

NO_DATA = 0x7FFFFFF8


def round_away(v):
    return float(np.sign(v) * np.floor(abs(v) + 0.5))


def main():
    diag, wavelength, res = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
    F = {1: 32768.0, 2: 131072.0}.get(res, 4096.0)
    u = wavelength * 0.5 / F * 1e6
    w = int(0.2 / u)
    R = read(diag + "/histogram-finial.dat")[0].astype(np.int64)
    h, wd = R.shape
    below = np.vstack([R[1:], np.zeros((1, wd), np.int64)])
    left = np.hstack([np.zeros((h, 1), np.int64), R[:, :-1]])
    S = (R - below) + (R - left)
    border = np.zeros_like(S, bool)
    border[0, :] = border[-1, :] = border[:, 0] = border[:, -1] = True
    print("slope")
    for r in range(h):
        print(" ".join("nan" if border[r, c] else str(S[r, c]) for c in range(wd)))
    # Dense bins of R.
    counts = np.bincount(R.ravel())
    top = counts.size - 1
    limit = int(0.2 * int(R.sum()))
    threshold, total = top, 0
    while threshold > 0:
        total += threshold * counts[threshold]
        if total > limit:
            break
        threshold -= 1
    dense = int(counts[max(threshold, 1):].sum())
    clipped = np.where(border, -1, np.maximum(S, 0))
    m = int(clipped.max())
    levels = np.bincount(clipped[~border].ravel(), minlength=m + 1)
    gt, seen = m, 0
    while gt > 0:
        seen += levels[gt]
        if seen >= dense:
            break
        gt -= 1
    print("gt", m, gt)
    path = read(diag + "/path.dat")[0]
    rows, cols = np.nonzero(path == 1000)
    print("points", rows.size)
    wt = R[rows, cols].astype(float)
    sw, sx, sxx = wt.sum(), (wt * cols).sum(), (wt * cols * cols).sum()
    sy, sxy = (wt * rows).sum(), (wt * cols * rows).sum()
    d = sxx * sw - sx * sx
    t = (sxy * sw - sy * sx) / d
    c = (sy * sxx - sxy * sx) / d
    c1, c2 = int(cols.max()), int(cols.min())
    top0 = read(diag + "/tmpTop0.dat")[0].astype(np.int64)
    thick0 = read(diag + "/tmpThick0.dat")[0].astype(np.int64)
    valid = (top0 < NO_DATA) & (thick0 < NO_DATA)
    tmin, hmin = int(top0[valid].min()), int(thick0[valid].min())
    F2, F1 = hmin + c1 * w, hmin + c2 * w
    T2 = tmin + round_away(c1 * t + c) * w
    T1 = tmin + round_away(c2 * t + c) * w
    print("ends", int(F1), int(T1), int(F2), int(T2))


if __name__ == "__main__":
    main()
