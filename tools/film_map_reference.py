#!/usr/bin/env python3
"""numpy's values for the film map cells' tests (tests/cells/film_map_cell_test.cpp).

    film_map_reference.py thickness MAP W H RES MPC
        the thickness map: PV, peak, valley, mean, rms about the mean, valid points, tilt X and Y
        and their magnitude (radians; the plane fitted in world rows, y up), film volume above 0
    film_map_reference.py bottom MAP W H CX CY RADIUS
        the bottom surface: rms of the residual after a least-squares plane and after a plane with
        the x^2 + y^2 term, and the nine Zernike terms fitted by least squares over the unit disc of
        the given world centre and radius

MAP holds W x H little-endian int32 counts, rows from the top; values at or above 0x7FFFFFF8 hold
no data. RES is metres per pixel, MPC metres per count.
"""
import sys

import numpy as np

NO_DATA = 0x7FFFFFF8


def load(path, w, h):
    m = np.fromfile(path, dtype="<i4").reshape(h, w)
    valid = m < NO_DATA
    ys, xs = np.nonzero(valid)
    return m[valid].astype(float), xs.astype(float), (h - 1 - ys).astype(float)


def lstsq_residual(columns, v):
    a = np.column_stack(columns)
    coef, *_ = np.linalg.lstsq(a, v, rcond=None)
    return coef, v - a @ coef


def thickness(path, w, h, res, mpc):
    v, x, y = load(path, w, h)
    coef, _ = lstsq_residual([np.ones_like(x), x, y], v)
    pixel = res / mpc  # one pixel in counts
    tx, ty = np.arctan2(coef[1], pixel), np.arctan2(coef[2], pixel)
    mag = np.arctan2(np.hypot(coef[1], coef[2]), pixel)
    volume = res * res * v[v > 0].sum() * mpc
    out = [v.max() - v.min(), v.max(), v.min(), v.mean(), v.std(), v.size, tx, ty, mag, volume]
    print(" ".join(repr(float(o)) for o in out))


def bottom(path, w, h, cx, cy, radius):
    v, x, y = load(path, w, h)
    one = np.ones_like(x)
    _, plane = lstsq_residual([one, x, y], v)
    _, sphere = lstsq_residual([one, x, y, x * x + y * y], v)
    r = np.hypot(x - cx, y - cy) / radius
    t = np.arctan2(y - cy, x - cx)
    zernikes = [one, r * np.cos(t), r * np.sin(t), 2 * r**2 - 1, r**2 * np.cos(2 * t), r**2 * np.sin(2 * t),
                (3 * r**2 - 2) * r * np.cos(t), (3 * r**2 - 2) * r * np.sin(t), 6 * r**4 - 6 * r**2 + 1]
    coef, _ = lstsq_residual(zernikes, v)
    rms = lambda e: float(np.sqrt(np.mean(e * e)))
    print(" ".join(repr(float(o)) for o in [rms(plane), rms(sphere)] + list(coef)))


if __name__ == "__main__":
    kind = sys.argv[1]
    args = sys.argv[2:]
    if kind == "thickness":
        thickness(args[0], int(args[1]), int(args[2]), float(args[3]), float(args[4]))
    else:
        bottom(args[0], int(args[1]), int(args[2]), float(args[3]), float(args[4]), float(args[5]))
