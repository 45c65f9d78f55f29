#!/usr/bin/python3
"""Reference values for the masked runout map, computed with numpy from the map the test wrote.

usage: disk_flat_reference.py MAP W H REMOVAL YTOP [RING CX CY RIN ROUT] [CURVE]

MAP holds two W x H int32 planes (rows top-down): the source heights (2147483640 = no data) and
the cell's validity (1 where the masked map holds a value). REMOVAL is the surface removed (0 none,
1 piston, 3 plane, 7 sphere, 15 cylinder), YTOP the camera's top row (camera height - 1). With a
ring, the points the validity holds outside the numpy annulus RIN < d < ROUT about (CX, CY) (map
rows) and farther than 1 pixel from either circle are counted. CURVE, when given, is a text file of
curve heights (below the peak, one a line) of the masked map's material-ratio curve; for each the
Abbott-Firestone ratio (ISO 13565-2: the share of points at or above that level, in percent) is
printed, and the share strictly above it.

Prints tagged lines:
  window x y w h      bounding window of the valid points
  radius r            largest distance of a valid point from the window's integer centre
  plane a b c         least-squares plane z = a + b x + c y (numpy.linalg.lstsq), y upward
  sphere k            x^2 + y^2 coefficient of the sphere fit
  cylinder kx ky kxy  x^2, y^2 and xy coefficients of the cylinder fit
  stats pv mean ra rms  after the removal (rounded to whole counts as the map stores them); Ra and
                      rms about zero, as the results take them
  outside n           (ring only) mask points off the annulus beyond the tolerance band
  ratio level above_or_at above
"""
import sys

import numpy as np

NO_DATA = 2147483640

args = sys.argv[1:]
path, W, H, removal, ytop = args[0], int(args[1]), int(args[2]), int(args[3]), int(args[4])
rest = args[5:]
raw = np.fromfile(path, dtype=np.int32).reshape(2, H, W)
z = raw[0].astype(np.float64)
valid = raw[1] != 0
assert not np.any(valid & (raw[0] == NO_DATA)), "a masked point without data"

ys, xs = np.nonzero(valid)
x0, y0, x1, y1 = xs.min(), ys.min(), xs.max(), ys.max()
print("window", x0, y0, x1 - x0 + 1, y1 - y0 + 1)
cxi, cyi = (x0 + x1) >> 1, (y0 + y1) >> 1
print("radius", np.sqrt(((xs - cxi) ** 2 + (ys - cyi) ** 2).max()))

v = z[ys, xs]
X, Y = (xs - cxi).astype(np.float64), (ys - cyi).astype(np.float64)
one = np.ones_like(X)
models = {
    1: [one],
    3: [one, X, Y],
    7: [one, X, Y, X * X + Y * Y],
    15: [one, X, Y, X * Y, X * X, Y * Y],
}
fits = {k: np.linalg.lstsq(np.stack(cols, 1), v, rcond=None)[0] for k, cols in models.items()}
p = fits[3]
# World orientation: y grows upward, so the y slope changes sign.
print("plane", p[0], p[1], -p[2])
print("sphere", fits[7][3])
print("cylinder", fits[15][4], fits[15][5], -fits[15][3])

r = v.copy()
if removal > 0:
    key = removal if removal in models else 15
    r = v - np.stack(models[key], 1) @ fits[key]
r = np.round(r)
print("stats", r.max() - r.min(), r.mean(), np.abs(r).mean(), np.sqrt((r ** 2).mean()))

if rest and rest[0] == "RING":
    cx, cy, rin, rout = map(float, rest[1:5])
    rest = rest[5:]
    gy, gx = np.mgrid[0:H, 0:W]
    d = np.hypot(gx - cx, gy - cy)
    annulus = (d > rin) & (d < rout) & (raw[0] != NO_DATA)
    band = (np.abs(d - rin) <= 1) | (np.abs(d - rout) <= 1)
    print("outside", int(np.count_nonzero((annulus != valid) & ~band)))

if rest:
    peak = r.max()
    for line in open(rest[0]):
        level = peak + float(line)
        print("ratio", level, 100.0 * np.count_nonzero(r >= level) / r.size, 100.0 * np.count_nonzero(r > level) / r.size)
