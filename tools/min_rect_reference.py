#!/usr/bin/python3
"""Random point sets and their minimum-area enclosing rectangles by OpenCV's minAreaRect, for the
rotating-calipers test of the library's rectangle.

    min_rect_reference.py SETS SEED

Each set: a line "n short long" (the rectangle's side lengths, short first), then a line of n
points "x y ...", sorted by x, then y. The points lie on a grid of quarter units (exact in
single precision) in a rotated, sheared cloud, so that the rectangles lie at every angle.
"""
import sys

import cv2
import numpy as np


def main():
    sets, seed = int(sys.argv[1]), int(sys.argv[2])
    rng = np.random.default_rng(seed)
    for _ in range(sets):
        n = int(rng.integers(5, 60))
        a = rng.uniform(0, np.pi)
        base = rng.normal(0, 1, (n, 2)) * [rng.uniform(5, 60), rng.uniform(1, 30)]
        rot = np.array([[np.cos(a), -np.sin(a)], [np.sin(a), np.cos(a)]])
        pts = np.round((base @ rot.T + 100) * 4) / 4
        pts = np.unique(pts, axis=0)  # sorted by x, then y
        (_, _), (w, h), _ = cv2.minAreaRect(pts.astype(np.float32))
        print(len(pts), repr(float(min(w, h))), repr(float(max(w, h))))
        print(" ".join(f"{x:g} {y:g}" for x, y in pts))


main()
