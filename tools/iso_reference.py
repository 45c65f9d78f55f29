#!/usr/bin/python3
"""Reference values for the ISO 10110-5 map tests, computed with numpy.

Reads one int32 map (little endian, row by row, no data 0x7FFFFFF8 and above) and prints, in map
counts at the measurement wavelength,
  <SAG> <IRR> <RSI> <RMSt> <RMSi> <RMSa>
Fits are least squares about the window centre ((w - 1) >> 1, (h - 1) >> 1) in pixels: the plane
(1, y, x) and the sphere (1, y, x, x^2 + y^2), removed rounded half away from zero; the 36 leading
Fringe terms (tools/zernike_reference.py) normalised to the farthest valid point, the centre pixel
left out, evaluated within that radius and rounded to the nearest count.
A sphere (both radii nonzero) takes its sagitta error from the radii: the change of sagitta over
the part diameter in fringes of the measurement wavelength, times the counts of a fringe.

Run: /usr/bin/python3 tools/iso_reference.py MAP WIDTH HEIGHT R_NOMINAL R_MEASURED DIAMETER
                                             WAVELENGTH COUNTS_PER_FRINGE
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zernike_reference import basis  # noqa: E402

NO_DATA = 0x7FFFFFF8


def rounded(s):
    return np.sign(s) * np.floor(np.abs(s) + 0.5)


def rms(v):
    return math.sqrt(np.mean(np.asarray(v, float) ** 2))


def main():
    path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rn, rm, diam, lam, per_fringe = (float(a) for a in sys.argv[4:9])
    z = np.fromfile(path, '<i4').reshape(h, w).astype(np.int64)
    valid = z < NO_DATA
    cx, cy = (w - 1) >> 1, (h - 1) >> 1
    rr, cc = np.nonzero(valid)
    dx, dy = (cc - cx).astype(float), (rr - cy).astype(float)
    v = z[valid].astype(float)

    def fit(columns, values):
        A = np.stack(columns, axis=1)
        c = np.linalg.lstsq(A, values, rcond=None)[0]
        return c, A @ c

    one = np.ones_like(dx)
    sphere = rn != 0 and rm != 0
    sag = rmst = None
    if not sphere:
        _, plane = fit([one, dy, dx], v)
        v = v - rounded(plane)
        rmst = rms(v)
    c, sph = fit([one, dy, dx, dx * dx + dy * dy], v)
    rmsi = rms(v - sph)
    radius2 = int(np.max(dx * dx + dy * dy))
    if not sphere:
        sag = abs(c[3] * radius2)
    res = v - rounded(sph)
    irr = res.max() - res.min()

    # The rotationally symmetric part of a 36-term fit to the residual, over the whole disk.
    R = math.sqrt(radius2)
    keep = ~((dx == 0) & (dy == 0))
    B = basis(np.hypot(dx[keep], dy[keep]) / R, np.arctan2(dy[keep], dx[keep]))[:, :36]
    coef = np.linalg.lstsq(B, res[keep], rcond=None)[0]
    sym = np.zeros(36)
    sym[[8, 15, 24, 35]] = coef[[8, 15, 24, 35]]
    gy, gx = np.mgrid[0:h, 0:w]
    gdx, gdy = (gx - cx).astype(float), (gy - cy).astype(float)
    inside = gdx * gdx + gdy * gdy <= radius2
    S = rounded(basis(np.hypot(gdx, gdy) / R, np.arctan2(gdy, gdx))[..., :36] @ sym)
    rsi = S[inside].max() - S[inside].min()
    both = inside[valid]
    rmsa = rms(S[valid][both] - res[both])

    if sphere:
        hh = diam / (2 * rn)
        s = abs(2 * (rn - rm) / lam * (1 - math.sqrt(1 - hh * hh))) * per_fringe
        P = rounded(s / 2 * (2 * (gdx * gdx + gdy * gdy) / radius2 - 1))
        sag = P[inside].max() - P[inside].min()
        rmst = rms(P[valid][both] + res[both])
    print(' '.join('%.9g' % x for x in (sag, irr, rsi, rmst, rmsi, rmsa)))


if __name__ == '__main__':
    main()
