#!/usr/bin/python3
"""A part's edge with a rounded blend, written as a map, and the blend values it should give.

usage: edge_blend_surface.py OUT KIND W H X0 Y0 BW BH L A TX TY RIPPLE CUT TRIM MODE LIMIT
       [MASK MX MY MW MH]

The surface over a W x H camera: a block of data BW x BH at (X0, Y0) (rows top-down), the edge
at its left column. Over the first L columns the surface rises as a parabola -A (L - d)^2 (d the
column from the edge) onto a flat land beyond; a plane TX per column and TY per row and a ripple
along the edge, RIPPLE sin(2 pi row / 20), are added (the edge's orientation is found from the
variation along it as well as across it). The
top-right corner of the block is cut off by a triangle of no data CUT columns wide and high, and
a 3 x 3 hole of no data lies in the land's middle. KIND "counts" writes int32 heights rounded
(2147483640 = no data) and KIND "metres" float64 heights in metres with A, TX and TY given in
metres (no data written as NaN: no light comes back from off the part).

The numpy reference then restricts the valid points to the mask rectangle, when given, trims them
TRIM passes (MODE 0: every valid point 4-next to an invalid one or on the window's border; MODE 1:
only next to invalid points reached from beyond the window through invalid ones, so that enclosed
holes keep their size), and prints
tagged lines:
  window x y w h        bounding window of what stays
  points n              valid points that stay
  rows n                rows with data
  depth min max mean sd blend depth A (L - d0)^2 per row, d0 its first valid column from the edge
  length min max mean   columns from d0 to the first column whose height lies above -LIMIT
The blend's radius of curvature is 1 / (2 A) in the map's units per pixel squared.
"""
import sys

import numpy as np
from scipy import ndimage

NO_DATA = 2147483640
CROSS = ndimage.generate_binary_structure(2, 1)


def surface(w, h, x0, y0, bw, bh, L, a, tx, ty, ripple, cut):
    ys, xs = np.mgrid[0:h, 0:w].astype(float)
    d = xs - x0
    z = np.where(d < L, -a * (L - d) ** 2, 0.0) + tx * xs + ty * ys + ripple * np.sin(2 * np.pi * ys / 20)
    valid = (xs >= x0) & (xs < x0 + bw) & (ys >= y0) & (ys < y0 + bh)
    # the corner cut: columns within CUT of the right side and rows within CUT of the top
    right = x0 + bw - 1 - xs
    top = ys - y0
    valid &= ~((right + top) < cut)
    hx, hy = x0 + (L + bw) // 2, y0 + bh // 2
    valid[hy - 1:hy + 2, hx - 1:hx + 2] = False
    return z, valid


def trim(valid, passes, outside):
    v = valid.copy()
    for _ in range(passes):
        if not outside:
            v = ndimage.binary_erosion(v, CROSS, border_value=0)
            continue
        # the window's surroundings count as invalid points reached from outside
        invalid = np.pad(~v, 1, constant_values=True)
        labels, _ = ndimage.label(invalid, CROSS)
        reached = (labels == labels[0, 0])[1:-1, 1:-1]
        grown = ndimage.binary_dilation(np.pad(reached, 1, constant_values=True), CROSS)[1:-1, 1:-1]
        v &= ~grown
        continue
    return v


def main(argv):
    out, kind = argv[0], argv[1]
    w, h, x0, y0, bw, bh, L = (int(v) for v in argv[2:9])
    a, tx, ty, ripple = (float(v) for v in argv[9:13])
    cut, passes, mode = (int(v) for v in argv[13:16])
    limit = float(argv[16])
    z, valid = surface(w, h, x0, y0, bw, bh, L, a, tx, ty, ripple, cut)
    if kind == "counts":
        m = np.where(valid, np.rint(z), NO_DATA).astype(np.int32)
    else:
        m = np.where(valid, z, np.nan).astype(np.float64)
    m.tofile(out)
    if len(argv) > 17 and argv[17] == "MASK":
        mx, my, mw, mh = (int(v) for v in argv[18:22])
        inside = np.zeros_like(valid)
        inside[my:my + mh, mx:mx + mw] = True
        valid &= inside
    ys, xs = np.nonzero(valid)
    win = (xs.min(), ys.min(), xs.max() - xs.min() + 1, ys.max() - ys.min() + 1)
    sub = trim(valid[win[1]:win[1] + win[3], win[0]:win[0] + win[2]], passes, mode == 1)
    ys, xs = np.nonzero(sub)
    print("window", win[0] + xs.min(), win[1] + ys.min(), xs.max() - xs.min() + 1, ys.max() - ys.min() + 1)
    print("points", int(sub.sum()))
    depths, lengths = [], []
    for r in range(sub.shape[0]):
        cols = np.nonzero(sub[r])[0]
        if cols.size == 0:
            continue
        d0 = win[0] + cols[0] - x0
        depths.append(a * max(L - d0, 0) ** 2)
        k = d0 + 1
        while a * max(L - k, 0) ** 2 >= limit:
            k += 1
        lengths.append(k - d0)
    depths, lengths = np.array(depths), np.array(lengths, dtype=float)
    print("rows", depths.size)
    print("depth", depths.min(), depths.max(), depths.mean(), depths.std())
    print("length", lengths.min(), lengths.max(), lengths.mean())


if __name__ == "__main__":
    main(sys.argv[1:])
