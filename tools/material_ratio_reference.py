#!/usr/bin/python3
"""Reference values for the material-ratio groups (areal and per profile), computed with numpy.
Writes tests/data/cells/material_ratio.txt, one item per line:

  map W H v...      a W x H map (rows of W) of integer heights, 2147483640 = no data, with holes
  case K ref h1 h2 h3 o1 o2 o3 hu hl p1 p2 p3 pu pl
                    parameter set K: the reference key (0 peak, 1 zero, 2 valley, 3 mean), the
                    three heights, the three offset ratios, the upper and lower heights and the
                    five ratios; "none" = no value
  area K r1 .. r13  the thirteen results over the whole map's valid values
  row K i r1 .. r13 the thirteen results over the valid values of row i (a profile)

Over valid values v (n of them, sorted): the level at ratio p is numpy's quantile of v at
(100 - p) / 100 with method "higher"; the ratio at height c is 100 - 100 * count(v < c) / n; the
reference is 0, max(v), min(v) or mean(v); an offset level (peak reference only) is the level at
the offset ratio, otherwise the reference; a tested height is trunc(h + offset). Results: the
ratios at h1..h3 above their offsets and at hu, hl above the reference, |ratio_u - ratio_l|, the
levels at p1..p3, pu, pl minus the reference, |level_u - level_l| and mean(v in [level_u, level_l])
minus the reference.

Run from the repository root: /usr/bin/python3 tools/material_ratio_reference.py
"""
import os

import numpy as np

NO_DATA = 2147483640
W, H = 23, 9

rng = np.random.default_rng(20261219)
heights = np.round(rng.normal(0, 400, size=(H, W)) + 30 * np.arange(W)[None, :]).astype(np.int64)
holes = rng.random((H, W)) < 0.08
heights[holes] = NO_DATA
heights[4, :] = NO_DATA  # a profile without a valid value
heights[6, 3:] = NO_DATA  # a profile with three values

N = None
CASES = [
    # ref  h1     h2    h3   o1  o2  o3   hu     hl     p1  p2  p3  pu  pl
    (1, N, N, N, 0, 0, 0, N, N, 10, 50, 90, 90, 10),
    (1, 25.0, -300.0, 2.7, 0, 0, 0, 400.0, -150.0, 20, 60, 99.5, 75, 25),
    (0, -20.0, -450.5, -2.7, 5, 0, 37, -100.0, -900.0, 1e-5, 100, 33, 50, 50),
    (2, 120.0, 900.0, 0.0, 0, 0, 0, 700.0, 300.0, 5, 15, 25, 95, 5),
    (3, -10.0, 0.0, 333.3, 12, 12, 12, N, 100.0, 45, 55, 65, 80, 20),
]


def results(v, case):
    ref, h1, h2, h3, o1, o2, o3, hu, hl, p1, p2, p3, pu, pl = case
    v = np.sort(v)
    n = len(v)
    r = {0: v[-1], 2: v[0], 3: v.mean()}.get(ref, 0.0)

    def level(p):
        return int(np.quantile(v, (100 - p) / 100, method="higher"))

    def ratio(h, base):
        if h is None:
            return None
        c = np.trunc(h + base)
        return 100 - 100 * np.count_nonzero(v < c) / n

    offsets = [float(level(o)) if ref == 0 else r for o in (o1, o2, o3)]
    ratios = [ratio(h, b) for h, b in zip((h1, h2, h3), offsets)] + [ratio(hu, r), ratio(hl, r)]
    delta = abs(ratios[3] - ratios[4]) if ratios[3] is not None and ratios[4] is not None else None
    lv = [level(p) for p in (p1, p2, p3, pu, pl)]
    hts = [x - r for x in lv]
    band = v[(v >= lv[3]) & (v <= lv[4])]
    return ratios + [delta] + hts + [abs(hts[3] - hts[4]), band.mean() - r]


def fmt(x):
    return "none" if x is None else repr(float(x))


def main():
    out = os.path.join("tests", "data", "cells", "material_ratio.txt")
    with open(out, "w") as f:
        f.write(f"map {W} {H} " + " ".join(str(int(x)) for x in heights.ravel()) + "\n")
        valid = heights[heights != NO_DATA]
        for k, case in enumerate(CASES):
            f.write(f"case {k} " + " ".join(fmt(x) for x in case) + "\n")
            f.write(f"area {k} " + " ".join(fmt(x) for x in results(valid, case)) + "\n")
            for i in range(H):
                row = heights[i][heights[i] != NO_DATA]
                if len(row):
                    f.write(f"row {k} {i} " + " ".join(fmt(x) for x in results(row, case)) + "\n")
    print("wrote", out)


if __name__ == "__main__":
    main()
