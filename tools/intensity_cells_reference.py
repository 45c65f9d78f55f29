#!/usr/bin/python3
"""Reference results of the intensity spectrum map and the synthetic fringe map, from numpy.

Spectrum: one acquired 16-bit frame (0xFFFF = no data) of odd width; the mean of its valid values
is removed (+0.5, stored as float32), the map is padded with zeros to even sides, numpy's fft2
taken, the power re^2 + im^2 formed in float32, the integer part of 100 ln(P + 1) less its minimum
is centred with fftshift and cut to the central part of a view-area percentage.

Fringes: a phase map (int32, 0x7FFFFFF8 = no data); the least-squares plane of its valid points is
subtracted (the surface rounded half away from zero), then each valid point e becomes
int(65534 g), g = (sin(2 pi (T cos(t) u + T sin(t) v + S e / C)) + 1) / 2, t = -D / 57.2957795131,
u = j / W and v = i / H in float32; with "narrow", g = 1 below 0.95 and 0 otherwise.

Every case is checked to stay clear of rounding edges (integer parts, the plane's halves, the
narrow threshold), so that an independent implementation must agree exactly.

Writes tests/data/cells/intensity_spectrum.txt and tests/data/cells/synthetic_fringes.txt.
Run: /usr/bin/python3 tools/intensity_cells_reference.py
"""
import math
import os

import numpy as np

NO_DATA = 0x7FFFFFF8
AC_NO_DATA = 0xFFFF
OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "cells")


def rows_text(a, no_data=None):
    out = []
    for row in a:
        out.append(" ".join("X" if (no_data is not None and v == no_data) else str(int(v)) for v in row))
    return "\n".join(out)


def crop(m, percent):
    h, w = m.shape
    def side(n):
        k = int(n * percent / 100.0)
        if (k & 1) != (n & 1):
            k -= 1
        return k
    cw, ch = side(w), side(h)
    x0, y0 = (w - cw) // 2, (h - ch) // 2
    return m[y0:y0 + ch, x0:x0 + cw], (x0, y0)


def spectrum_case():
    rng = np.random.default_rng(58)
    h, w = 10, 13
    y, x = np.mgrid[0:h, 0:w].astype(float)
    frame = np.rint(500 + 300 * np.sin(2 * np.pi * x / 4.3) * np.cos(2 * np.pi * y / 6.1)
                    + rng.normal(0, 20, size=(h, w))).astype(np.int64)
    frame[2, 3] = AC_NO_DATA
    frame[7, 11] = AC_NO_DATA
    frame[5, 0] = AC_NO_DATA
    valid = frame != AC_NO_DATA
    mean = frame[valid].astype(float).mean()
    hp, wp = h + (h & 1), w + (w & 1)
    re = np.zeros((hp, wp), np.float32)
    re[:h, :w] = np.where(valid, (frame - mean + 0.5), 0.0).astype(np.float32)
    spec = np.fft.fft2(re.astype(np.float64))
    sre = spec.real.astype(np.float32)
    sim = spec.imag.astype(np.float32)
    power = sre * sre + sim * sim
    logp = 100.0 * np.log(power.astype(np.float64) + 1.0)
    frac = logp - np.floor(logp)
    margin = np.minimum(frac, 1 - frac).min()
    assert margin > 1e-3, "a log power lies too close to an integer: %g" % margin
    full = np.floor(logp).astype(np.int64)
    full -= full.min()
    full = np.fft.fftshift(full)
    half, origin = crop(full, 50)
    lines = ["spectrum %d %d" % (w, h), "frame", rows_text(frame),
             "full %d %d" % (wp, hp), rows_text(full),
             "crop 50 %d %d %d %d" % (half.shape[1], half.shape[0], origin[0], origin[1]), rows_text(half)]
    with open(os.path.join(OUT, "intensity_spectrum.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def plane_removed(m, valid):
    ys, xs = np.nonzero(valid)
    a = np.column_stack([np.ones(len(xs)), xs.astype(float), ys.astype(float)])
    coef, *_ = np.linalg.lstsq(a, m[valid].astype(float), rcond=None)
    h, w = m.shape
    y, x = np.mgrid[0:h, 0:w].astype(float)
    surface = coef[0] + coef[1] * x + coef[2] * y
    frac = np.abs(surface - np.trunc(surface))
    assert np.abs(frac[valid] - 0.5).min() > 1e-6, "a fitted surface value lies on a half"
    rounded = np.sign(surface) * np.floor(np.abs(surface) + 0.5)
    return np.where(valid, m - rounded.astype(np.int64), NO_DATA)


def fringes(e, valid, scale, tilt, direction, counts, narrow):
    h, w = e.shape
    theta = -(direction / 57.2957795131)
    kx, ky = tilt * math.cos(theta), tilt * math.sin(theta)
    j = np.arange(w, dtype=np.float32)
    i = np.arange(h, dtype=np.float32)
    u = (j / np.float32(w)).astype(np.float64)[None, :]
    v = (i / np.float32(h)).astype(np.float64)[:, None]
    phase = 2.0 * math.pi * (kx * u + ky * v + scale * e.astype(np.float64) / counts)
    g = (np.sin(phase) + 1.0) / 2.0
    if narrow:
        assert np.abs(g[valid] - 0.95).min() > 1e-9, "a point lies on the narrow threshold"
        g = np.where(g < 0.95, 1.0, 0.0)
    else:
        t = 65534.0 * g[valid]
        assert np.abs(t - np.rint(t)).min() > 1e-6, "an intensity lies on an integer"
    return np.where(valid, np.floor(65534.0 * g).astype(np.int64), NO_DATA)


def fringe_cases():
    rng = np.random.default_rng(125)
    h, w = 9, 14
    y, x = np.mgrid[0:h, 0:w]
    base = (1500 + 37 * x - 23 * y
            + np.rint(900 * np.sin(2 * np.pi * x / 5.7) * np.sin(2 * np.pi * y / 4.1)).astype(np.int64)
            + rng.integers(-40, 41, size=(h, w)))
    valid = np.ones((h, w), bool)
    valid[0, 0] = valid[4, 6] = valid[8, 13] = valid[3, 12] = False
    m = np.where(valid, base, NO_DATA)
    cases = [(1.0, 0.0, 0.0, False), (0.5, 3.0, 30.0, False), (2.25, 10.0, 0.0, False),
             (1.0, 2.0, -45.0, True)]
    removed = plane_removed(m, valid)
    lines = ["fringes %d %d" % (w, h), "input", rows_text(m, NO_DATA)]
    for (s, t, d, narrow) in cases:
        out = fringes(removed, valid, s, t, d, 4096, narrow)
        lines.append("case %r %r %r %d" % (s, t, d, 1 if narrow else 0))
        lines.append(rows_text(out, NO_DATA))
    with open(os.path.join(OUT, "synthetic_fringes.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    spectrum_case()
    fringe_cases()
