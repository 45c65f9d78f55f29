#!/usr/bin/python3
"""Reference values for the data operations, computed with numpy:

generate.txt surfaces in waves over a 52 x 50 camera (rows top-down, heights with y growing
             upwards as the generation cells describe them): four Zernike terms about a set centre
             and radius (NaN outside 0.9 of the radius), two sine profiles along x and y, a sphere
             about the window's centre (1 um pixels, 632.8 nm waves) and a fourth-order
             polynomial in pixel offsets from the window's whole-pixel centre, then the two profiles
             as triangle and as square waves (NaN on a jump of the square wave).
average.txt  three phase maps with holes and the point-wise average of the points at least
             `min` of them hold, rounded half away from zero (sums of counts near 2**26 are
             beyond what a float sum keeps).

Run from the repository root: /usr/bin/python3 tools/data_ops_reference.py
"""
import numpy as np

NO_DATA = 0x7FFFFFF8
OUT = "tests/data/data_ops/"


def average_fixture():
    rng = np.random.default_rng(79)
    w, h, n, least = 7, 5, 3, 2
    maps = rng.integers(-(2**26), 2**26, size=(n, h, w), dtype=np.int64)
    # Exact halves in both directions, and counts that a float sum loses.
    maps[:, 0, 0] = [3, 4, NO_DATA]
    maps[:, 0, 1] = [-3, -4, NO_DATA]
    maps[:, 0, 2] = [67108863, 67108861, 67108862]
    maps[:, 0, 3] = [-67108864, -67108863, -67108861]
    valid = rng.random((n, h, w)) > 0.25
    valid[:, 0, :4] = maps[:, 0, :4] != NO_DATA
    maps = np.where(valid, maps, NO_DATA)
    count = valid.sum(axis=0)
    total = np.where(valid, maps, 0).sum(axis=0)
    q = total / np.maximum(count, 1)
    avg = np.sign(q) * np.floor(np.abs(q) + 0.5)
    avg = np.where(count >= least, avg, NO_DATA).astype(np.int64)
    with open(OUT + "average.txt", "w") as f:
        f.write(f"{w} {h} {n} {least}\n")
        for m in list(maps) + [avg]:
            for row in m:
                f.write(" ".join(str(int(v)) for v in row) + "\n")


def generate_fixture():
    w, h = 52, 50
    cx, cy, radius = 15.0, 10.0, 8.0
    coef = np.array([0.5, 0.2, -0.3, 0.1])
    cols, rows = np.meshgrid(np.arange(w), np.arange(h))
    dx = (cols - cx) / radius
    dy = ((h - 1 - rows) - cy) / radius
    rho2 = dx**2 + dy**2
    zern = coef[0] + coef[1] * dx + coef[2] * dy + coef[3] * (2 * rho2 - 1)
    zern = np.where(rho2 <= 0.81, zern, np.nan)
    # Sine profiles: x period 8 px, phase 2 px, amplitude 0.25 waves; y period 6 px, phase 0,
    # amplitude 0.125 waves; y runs up from the bottom row.
    xs = 0.25 * np.sin(2 * np.pi * ((2 % 8) / 8 + cols / 8))
    ys = 0.125 * np.sin(2 * np.pi * (0 / 6 + (h - 1 - rows) / 6))
    periodic = xs + ys

    # The triangle and the square wave of the same profiles, a cycle being 1: f = the fractional
    # part of |t|; the triangle 4f, 2 - 4f, 4f - 4 on the quarters, the square +1 then -1, both
    # turned over for t < 0. Points within 1e-9 of a square wave's jump have no reference.
    def shapes(t):
        f = np.abs(t) - np.floor(np.abs(t))
        tri = np.where(f <= 0.25, 4 * f, np.where(f <= 0.75, 2 - 4 * f, 4 * f - 4))
        sq = np.where(f < 0.5, 1.0, -1.0)
        sign = np.where(t < 0, -1.0, 1.0)
        jump = (np.abs(f - 0.5) < 1e-9) | (f < 1e-9) | (f > 1 - 1e-9)
        return sign * tri, sign * sq, jump

    tx, sx, jx = shapes((2 % 8) / 8 + cols / 8)
    ty, sy, jy = shapes(0 / 6 + (h - 1 - rows) / 6)
    triangle = 0.25 * tx + 0.125 * ty
    square = np.where(jx | jy, np.nan, 0.25 * sx + 0.125 * sy)
    # Sphere: offset 0.2 waves, radius 200 waves; sag below the offset, r in metres.
    wave, pixel = 632.8e-9, 1e-6
    big_r = 200 * wave
    r = np.hypot(cols - (w - 1) / 2, rows - (h - 1) / 2) * pixel
    sphere = 0.2 + (np.sqrt(big_r**2 - r**2) - big_r) / wave
    # Fourth order: coefficient i (waves) of the terms 1, x, y, x2, x3, x4, y2, y3, y4, xy, x2y,
    # x3y, x2y2, xy2, xy3; x = column - 15, y = 11 - row (up from the centre row 11).
    x = cols - (w - 1) // 2
    y = (h - 1) // 2 - rows
    c4 = [0.1, 0.02, -0.03, 1e-3, -2e-4, 1e-5, 2e-3, 1e-4, -2e-5, 5e-4, -1e-4, 2e-5, 3e-6, 1e-4, -1e-5]
    terms = [x**0, x, y, x**2, x**3, x**4, y**2, y**3, y**4, x * y, x**2 * y, x**3 * y, x**2 * y**2, x * y**2,
             x * y**3]
    fourth = sum(c * t for c, t in zip(c4, terms))
    with open(OUT + "generate.txt", "w") as f:
        f.write(f"{w} {h} {cx} {cy} {radius} " + " ".join(str(c) for c in coef) + "\n")
        f.write(" ".join(repr(c) for c in c4) + "\n")
        for m in (zern, periodic, sphere, fourth, triangle, square):
            for row in m:
                f.write(" ".join("nan" if np.isnan(v) else repr(float(v)) for v in row) + "\n")


if __name__ == "__main__":
    average_fixture()
    generate_fixture()
