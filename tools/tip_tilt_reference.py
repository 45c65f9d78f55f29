#!/usr/bin/python3
"""The levelling of a film's top for its bottom plane, transcribed: minus the top density of the
two-dimensional histogram of the levelled top against the thickness, minimised by
scipy.optimize.minimize(method='Nelder-Mead') from the same start simplex.

    tip_tilt_reference.py TOP.i32 THICK.i32 WIDTH CX CY BIN S X Y

TOP and THICK are little-endian int32 maps, row-major, WIDTH columns (0x7FFFFFF8 and above no
data); the levelled top is top - round(x (column - CX) + y (row - CY)), half away from zero.
Prints scipy's optimum (x y objective) and the objective at X Y.
"""
import sys

import numpy as np
from scipy.optimize import minimize

NO_DATA = 0x7FFFFFF8


def round_away(v):
    return np.sign(v) * np.floor(np.abs(v) + 0.5)


def main():
    top = np.fromfile(sys.argv[1], "<i4").astype(np.int64)
    thick = np.fromfile(sys.argv[2], "<i4").astype(np.int64)
    width = int(sys.argv[3])
    cx, cy = float(sys.argv[4]), float(sys.argv[5])
    w, s = int(sys.argv[6]), float(sys.argv[7])
    ours = [float(sys.argv[8]), float(sys.argv[9])]
    idx = np.arange(top.size)
    col, row = idx % width, idx // width
    valid = (top < NO_DATA) & (thick < NO_DATA)

    def objective(x):
        t = (top - round_away(x[0] * (col - cx) + x[1] * (row - cy)).astype(np.int64))[valid]
        d = thick[valid]
        rows = (t.max() - t.min()) // w + 3
        cols = (d.max() - d.min()) // w + 3
        r = np.clip(round_away((t - t.min()) / w), 0, rows - 1).astype(np.int64)
        c = np.clip(round_away((d - d.min()) / w), 0, cols - 1).astype(np.int64)
        hist = np.zeros(rows * cols, np.int64)
        np.add.at(hist, r * cols + c, 1)
        counts = np.bincount(hist)
        top_count = counts.size - 1
        limit = int(0.2 * hist.sum())
        threshold, total = top_count, 0
        while threshold > 0:
            total += threshold * counts[threshold]
            if total > limit:
                break
            threshold -= 1
        levels = np.arange(max(threshold, 1), top_count + 1)
        cells = counts[levels].sum()
        return -(levels * counts[levels]).sum() / cells if cells else 0.0

    r = minimize(objective, [0.0, 0.0], method="Nelder-Mead",
                 options=dict(initial_simplex=[[0, 0], [s, s], [0, s]], maxiter=100000, maxfev=100000))
    print(f"{r.x[0]:.9f} {r.x[1]:.9f} {r.fun:.12f} {objective(ours):.12f}")


if __name__ == "__main__":
    main()
