#!/usr/bin/python3
"""Outside references for the automatic nulling's processing and measurement.

    auto_null_reference.py measure MAP SCALE       tilt magnitude, tilt angle (radians), focus, power
                                                   in waves: least squares over the valid points in
                                                   world orientation (y up) about the integer centre
                                                   of their window, the sphere's curvature
                                                   times the largest squared radius, the Seidel
                                                   tilt and focus of the nine Fringe Zernike terms
                                                   over that radius
    auto_null_reference.py kernel MAP KIND SIZE HIGH   the largest difference from scipy.ndimage's
                                                   filter of that size over the interior
    auto_null_reference.py band IN OUT F...        for each frequency pair fx fy (cycles per pixel)
                                                   the amplitude of OUT over that of IN, by scipy.fft

A MAP file is "width height" as two int32 then the counts row by row (int32, the no-data value
0x7FFFFFF8 for no point), little-endian; 4096 counts are one fringe.
"""
import sys

import numpy as np
from scipy import fft, ndimage

NO_DATA = 0x7FFFFFF8


def read(path):
    raw = np.fromfile(path, "<i4")
    w, h = int(raw[0]), int(raw[1])
    m = raw[2:2 + w * h].reshape(h, w).astype(float)
    m[raw[2:2 + w * h].reshape(h, w) >= NO_DATA] = np.nan
    return m


def measure(m, scale):
    h, w = m.shape
    rows, cols = np.nonzero(~np.isnan(m))
    # The window of the valid points and its integer centre ((size - 1) >> 1 from its corner), the
    # fits' own; world y runs up the rows.
    c0, c1, r0, r1 = cols.min(), cols.max(), rows.min(), rows.max()
    x = cols - (c0 + (c1 - c0) // 2)
    y = -(rows - (r0 + (r1 - r0) // 2))
    z = m[rows, cols]
    r2 = (x * x + y * y).max()
    waves = lambda counts: counts * scale / 4096.0
    sphere = np.linalg.lstsq(np.column_stack([np.ones_like(x), x, y, x * x + y * y]), z, rcond=None)[0]
    power = sphere[3] * r2
    rho_x, rho_y = x / np.sqrt(r2), y / np.sqrt(r2)
    rho2 = rho_x ** 2 + rho_y ** 2
    # The nine Fringe Zernike terms, then their Seidel tilt and focus: the tilt less twice the
    # coma's share of it, the focus twice Z4 less six times Z9 with the astigmatism's sign that
    # makes it least.
    r3 = 3 * rho2 - 2
    basis = np.column_stack([np.ones_like(x), rho_x, rho_y, 2 * rho2 - 1, rho_x ** 2 - rho_y ** 2,
                             2 * rho_x * rho_y, r3 * rho_x, r3 * rho_y, 6 * rho2 ** 2 - 6 * rho2 + 1])
    z = np.linalg.lstsq(basis, z, rcond=None)[0]
    tx, ty = z[1] - 2 * z[6], z[2] - 2 * z[7]
    tilt, angle = np.hypot(tx, ty), np.arctan2(ty, tx)
    astig = np.hypot(z[4], z[5])
    focus = min((2 * z[3] - 6 * z[8] + astig, 2 * z[3] - 6 * z[8] - astig), key=abs)
    print("%.12g %.12g %.12g %.12g" % (waves(tilt), angle, waves(focus), waves(power)))


def kernel(m, kind, size, high):
    if kind == "average":
        f = ndimage.uniform_filter(m, size, mode="nearest")
    else:
        f = ndimage.median_filter(m, size, mode="nearest")
    return m - f if high else f


def main():
    mode = sys.argv[1]
    if mode == "measure":
        measure(read(sys.argv[2]), float(sys.argv[3]))
    elif mode == "kernel":
        out = read(sys.argv[2])
        src = read(sys.argv[3])
        ref = kernel(src, sys.argv[4], int(sys.argv[5]), int(sys.argv[6]))
        k = int(sys.argv[5]) // 2
        inner = (slice(k, -k), slice(k, -k))
        print("%.12g" % np.nanmax(np.abs(out[inner] - ref[inner])))
    elif mode == "band":
        a, b = read(sys.argv[2]), read(sys.argv[3])
        fa, fb = fft.fft2(np.nan_to_num(a - np.nanmean(a))), fft.fft2(np.nan_to_num(b - np.nanmean(b)))
        h, w = a.shape
        freqs = [float(v) for v in sys.argv[4:]]
        for fx, fy in zip(freqs[0::2], freqs[1::2]):
            i, j = int(round(fy * h)) % h, int(round(fx * w)) % w
            print("%.6g" % (abs(fb[i, j]) / abs(fa[i, j])))


if __name__ == "__main__":
    main()
