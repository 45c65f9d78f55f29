#!/usr/bin/python3
"""The dot grid of a two-level target, with numpy and scipy.ndimage alone: the dots are the
4-connected regions (ndimage.label's default structure) of the pixels marked 1 in a raw map of
little-endian int32 (0 ground, 1 dot), of at least 25 pixels and not touching the map's edge;
their centroids are ndimage.center_of_mass. Rows are the runs of dots, sorted by centroid y, that
lie within half a pitch of the row's first; each row sorted by x. The spacing is the mean of the
neighbour distances along rows and columns over the grid's middle square.

Prints: rows cols spacing, then one line "x y" per dot, row by row.

Usage: dot_grid_reference.py MAPFILE WIDTH HEIGHT PITCH_PX
"""
import sys

import numpy as np
from scipy import ndimage


def main():
    path, w, h, pitch = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
    dots = np.fromfile(path, dtype="<i4").reshape(h, w) == 1
    labels, n = ndimage.label(dots)
    keep = []
    for i, box in enumerate(ndimage.find_objects(labels)):
        ys, xs = box
        if (labels[box] == i + 1).sum() < 25:
            continue
        if ys.start == 0 or xs.start == 0 or ys.stop == h or xs.stop == w:
            continue
        keep.append(i + 1)
    c = np.array(ndimage.center_of_mass(dots, labels, keep))[:, ::-1]  # x, y
    c = c[np.argsort(c[:, 1], kind="stable")]
    rows, start = [], 0
    for k in range(1, len(c) + 1):
        if k == len(c) or c[k, 1] - c[start, 1] > pitch / 2:
            r = c[start:k]
            rows.append(r[np.argsort(r[:, 0], kind="stable")])
            start = k
    nr, nc = len(rows), len(rows[0])
    g = np.array(rows)  # fails unless every row has nc dots
    m = min(nr, nc)
    r0, c0 = (nr - m) // 2, (nc - m) // 2
    g2 = g[r0:r0 + m, c0:c0 + m]
    hd = np.hypot(*np.moveaxis(np.diff(g2, axis=1), -1, 0)).ravel()
    vd = np.hypot(*np.moveaxis(np.diff(g2, axis=0), -1, 0)).ravel()
    print(nr, nc, "%.12f" % np.concatenate([hd, vd]).mean())
    for p in g.reshape(-1, 2):
        print("%.12f %.12f" % (p[0], p[1]))


if __name__ == "__main__":
    main()
