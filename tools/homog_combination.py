#!/usr/bin/python3
"""The homogeneity of a plate from the stored maps of an empty- and a full-cavity scan, with numpy.

    homog_combination.py MAPS N [--tilt-match]

MAPS is a text file of five maps in the order front, back (RF), Fizeau, empty cavity and full-cavity
reference area, each a line "x y width height" followed by height lines of width counts
(2147483640 and above: no data). With --tilt-match the empty cavity's plane slopes (least squares
over its valid points) are made those of the reference area's, about the empty cavity's points'
centroid. The maps are cut to the intersection of the first four windows and the homogeneity
-Fizeau + N (front + back - cavity) printed as "x y width height" and its rows, the product
rounded half away from zero, no data where any operand has none.
"""
import sys

import numpy as np

NO_DATA = 2147483640


def read_maps(path):
    tokens = open(path).read().split()
    at = 0
    maps = []
    while at < len(tokens):
        x, y, w, h = (int(t) for t in tokens[at:at + 4])
        at += 4
        values = np.array([int(t) for t in tokens[at:at + w * h]], dtype=np.int64).reshape(h, w)
        at += w * h
        maps.append((x, y, values))
    return maps


def plane(m):
    x0, y0, v = m
    ys, xs = np.nonzero(v < NO_DATA)
    a = np.column_stack([np.ones(len(xs)), xs + x0, ys + y0])
    coef = np.linalg.lstsq(a, v[ys, xs].astype(float), rcond=None)[0]
    return coef, (xs + x0).mean(), (ys + y0).mean()


def main():
    maps = read_maps(sys.argv[1])
    n = float(sys.argv[2])
    front, back, fizeau, cavity, reference = maps
    cx, cy, c = cavity
    c = c.astype(float)
    if "--tilt-match" in sys.argv[3:]:
        (_, bx, by), mx, my = plane(cavity)
        (_, rx, ry), _, _ = plane(reference)
        yy, xx = np.mgrid[0:c.shape[0], 0:c.shape[1]]
        fit = (bx - rx) * (xx + cx - mx) + (by - ry) * (yy + cy - my)
        valid = cavity[2] < NO_DATA
        c = np.where(valid, np.round(c - fit), c)
    four = [front, back, fizeau, (cx, cy, c)]
    x0 = max(m[0] for m in four)
    y0 = max(m[1] for m in four)
    x1 = min(m[0] + m[2].shape[1] for m in four)
    y1 = min(m[1] + m[2].shape[0] for m in four)
    cut = [m[2][y0 - m[1]:y1 - m[1], x0 - m[0]:x1 - m[0]].astype(float) for m in four]
    f, r, t, e = cut
    bad = np.zeros(f.shape, dtype=bool)
    for m in cut:
        bad |= m >= NO_DATA
    product = n * (e - (r + f))
    product = np.sign(product) * np.floor(np.abs(product) + 0.5)
    h = np.where(bad, NO_DATA, -t - product).astype(np.int64)
    print(x0, y0, x1 - x0, y1 - y0)
    for row in h:
        print(" ".join(str(v) for v in row))


if __name__ == "__main__":
    main()
