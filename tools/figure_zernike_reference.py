#!/usr/bin/python3
"""Reference Zernike fits of a test-surface map cell: the integer map of tools/zernike_reference.py
(73 x 69 points at (12, 7), aperture of radius 33 about its window centre, holes) as a camera
map, fitted as the cell fits it: about the centre of the bounding window of the valid points
((width - 1) >> 1, (height - 1) >> 1), the radius the farthest valid point, the centre pixel left
out, every order its own numpy.linalg.lstsq, with y counted upward (world orientation).

Writes tests/data/cells/figure_zernike_reference.txt:
  window <x> <y> <width> <height> <radius2> <points>
  order <j> <m> <rms> <c_0> ... <c_{m-1}>

Run: /usr/bin/python3 tools/figure_zernike_reference.py
"""
import os

import numpy as np

from zernike_reference import ORDER_TERMS, basis, test_map

X0, Y0, W, H, AP2 = 12, 7, 73, 69, 33 * 33


def main():
    vals = {(X0 + c, Y0 + r): z for (c, r), z in test_map(X0, Y0, W, H, AP2).items()}
    xs = [x for x, _ in vals]
    ys = [y for _, y in vals]
    bx, by = min(xs), min(ys)
    bw, bh = max(xs) - bx + 1, max(ys) - by + 1
    cx, cy = bx + ((bw - 1) >> 1), by + ((bh - 1) >> 1)
    radius2 = max((x - cx) ** 2 + (y - cy) ** 2 for (x, y) in vals)
    pts = [(x, y, z) for (x, y), z in vals.items() if (x, y) != (cx, cy)]
    dx = np.array([p[0] - cx for p in pts], float)
    dy = -np.array([p[1] - cy for p in pts], float)
    z = np.array([p[2] for p in pts], float)
    B = basis(np.hypot(dx, dy) / np.sqrt(radius2), np.arctan2(dy, dx))
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "tests", "data", "cells", "figure_zernike_reference.txt"), "w") as out:
        out.write(f"window {bx} {by} {bw} {bh} {radius2} {len(z)}\n")
        for j, m in enumerate(ORDER_TERMS):
            coef = np.linalg.lstsq(B[:, :m], z, rcond=None)[0]
            res = z - B[:, :m] @ coef
            rms = np.sqrt(np.sum(res * res) / (len(z) - m))
            out.write(f"order {j} {m} {rms:.17g} " + " ".join(f"{v:.17g}" for v in coef) + "\n")


if __name__ == "__main__":
    main()
