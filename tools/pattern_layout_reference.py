#!/usr/bin/python3
"""Positions of rectangular and circular stage patterns, transcribed from their formulas with numpy.

Each case is one word of comma-separated values:
  rect,rows,cols,rowSpc,colSpc,secRows,secCols,secRowSpc,secColSpc,corner,order,rotDeg,ox,oy,mmPerPatUnit,mmPerStageUnit
  circ,circles,radials,rad1,rad2,order,rotDeg,mmPerPatUnit,mmPerStageUnit,polarStage
For each case it prints 'case k' and then one line per position in run order: row col x y
(or row col x t for a polar stage), rows and columns from 1, coordinates in the stage's unit.
"""
import sys
import numpy as np


def rect(v):
    rows, cols = int(v[0]), int(v[1])
    rs, cs, sr, sc, srs, scs = v[2], v[3], int(v[4]), int(v[5]), v[6], v[7]
    corner, order, rot, ox, oy, mp, ms = int(v[8]), int(v[9]), v[10], v[11], v[12], v[13], v[14]
    if order in (0, 2):
        r, c = np.meshgrid(np.arange(rows), np.arange(cols), indexing="ij")
        if order == 2:
            c[1::2] = c[1::2, ::-1]
    else:
        c, r = np.meshgrid(np.arange(cols), np.arange(rows), indexing="ij")
        if order == 3:
            r[1::2] = r[1::2, ::-1]
    r, c = r.ravel(), c.ravel()
    xs = 1.0 if corner in (2, 3) else -1.0
    ys = 1.0 if corner in (0, 2) else -1.0
    x = xs * c * cs + (xs * (c // sc) * (scs - cs) if sc > 1 else 0.0)
    y = ys * r * rs + (ys * (r // sr) * (srs - rs) if sr > 1 else 0.0)
    x, y = x * mp / ms, y * mp / ms
    a = np.radians(rot)
    xr, yr = np.cos(a) * x - np.sin(a) * y, np.sin(a) * x + np.cos(a) * y
    return r + 1, c + 1, xr + ox, yr + oy


def circ(v):
    n, m, r1, r2, order, rot, mp, ms, polar = int(v[0]), int(v[1]), v[2], v[3], int(v[4]), v[5], v[6], v[7], int(v[8])
    if order == 0:
        ci, ra = np.meshgrid(np.arange(n), np.arange(m), indexing="ij")
    else:
        ra, ci = np.meshgrid(np.arange(m), np.arange(n), indexing="ij")
    ci, ra = ci.ravel(), ra.ravel()
    radius = r1 + ((r2 - r1) / (n - 1) * ci if n > 1 else 0.0)
    ang = 360.0 / m * ra if m >= 2 else np.zeros_like(ra, dtype=float)
    rad = -radius * mp / ms
    t = ang + rot
    if polar:
        return ci + 1, ra + 1, rad, t
    return ci + 1, ra + 1, rad * np.cos(np.radians(t)), rad * np.sin(np.radians(t))


for k, word in enumerate(sys.argv[1:]):
    kind, *vals = word.split(",")
    v = [float(s) for s in vals]
    row, col, a, b = rect(v) if kind == "rect" else circ(v)
    print("case", k)
    for i in range(len(row)):
        print(int(row[i]), int(col[i]), repr(float(a[i])), repr(float(b[i])))
