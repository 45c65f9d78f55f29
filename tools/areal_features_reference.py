#!/usr/bin/python3
"""Reference peaks, valleys and summits for tests/cells/areal_features_test.cpp.

A 48 x 36 map of integer heights (1 nm counts) with positive and negative Gaussian bumps over
noise of -1..1 counts and a few points without data, written out together with:
  - peaks and valleys of bands 4 and 0: the 4-connected regions (scipy.ndimage.label with
    generate_binary_structure(2, 1)) of the points at or above ceil(band / 2) (peaks) or at or below
    -(ceil(band / 2) + 1) (valleys), each with its area (ndimage.sum), extreme point
    (maximum_position / minimum_position; -1 -1 where it is not unique), height, mean truncated toward zero,
    slope (numpy over the interior points: off the map edge, four neighbours in the feature) and
    shape (the farthest pair of boundary points, its angle when that pair is unique, the spread of
    the boundary points across it);
  - summits of threshold 2: the strict 4-neighbour maxima (border and no-data neighbours
    excluded) with height, mean height, slope and radius -2 s^2 / Laplacian (s = 1000 counts).

Writes tests/data/cells/areal_features.txt:
  map W H, then H rows of W values (2147483640 = no data)
  features KIND BAND N, then N lines: x y area height mean slope max_ext min_ext angle
     (slope -1: no interior point; angle nan: farthest pair not unique)
  stats KIND BAND MEASURE max min mean rms   (numpy, ddof=0, over the features with a value)
  summits T N, then N lines: x y height mean slope radius
  summit_stats MEASURE max min mean rms
and tests/data/cells/areal_features_separate.txt: map W H and its rows, a 40 x 40 map of six
bumps (three up, three down) that touch nowhere, for tools/gwyddion_areal_features.c.
"""
import math
import os

import numpy as np
from scipy import ndimage

W, H = 48, 36
NO_DATA = 0x7FFFFFF8
STEP = 1000.0


def make_map():
    rng = np.random.default_rng(20261230)
    y, x = np.mgrid[0:H, 0:W].astype(float)
    z = rng.integers(-1, 2, size=(H, W)).astype(float)
    for k in range(24):
        cx = rng.integers(3, W - 3) + 0.2
        cy = rng.integers(3, H - 3) + 0.3
        a = rng.uniform(20, 90) * (1 if k % 2 == 0 else -1)
        s = rng.uniform(0.8, 2.2)
        z += a * np.exp(-((x - cx) ** 2 + (y - cy) ** 2) / (2 * s * s))
    m = np.round(z).astype(np.int64)
    m[10:13, 20:23] = NO_DATA
    for px, py in ((5, 30), (40, 4), (17, 17)):
        m[py, px] = NO_DATA
    return m


def features(m, band, peaks):
    valid = m != NO_DATA
    c = (band + 1) // 2
    h = m.astype(float)
    if peaks:
        keep = valid & (m >= c)
    else:
        keep = valid & (m <= -(c + 1))
    labels, n = ndimage.label(keep, structure=ndimage.generate_binary_structure(2, 1))
    ids = np.arange(1, n + 1)
    areas = ndimage.sum(keep, labels, ids)
    pos = (ndimage.maximum_position if peaks else ndimage.minimum_position)(h, labels, ids)
    sums = ndimage.sum(h, labels, ids)
    out = []
    for i, lab in enumerate(ids):
        region = labels == lab
        ext = h[pos[i]]
        count = int(np.count_nonzero(region & (h == ext)))
        area = int(areas[i])
        mean = int(sums[i] / area) if sums[i] >= 0 else -int(-sums[i] / area)
        # Interior points: off the edge of the map and with all four neighbours in the region.
        inner = region.copy()
        inner[0, :] = inner[-1, :] = inner[:, 0] = inner[:, -1] = False
        inner[1:-1, 1:-1] &= region[:-2, 1:-1] & region[2:, 1:-1] & region[1:-1, :-2] & region[1:-1, 2:]
        ys, xs = np.nonzero(inner)
        if len(ys):
            d = np.sqrt(4.0 * ((h[ys - 1, xs] - h[ys + 1, xs]) ** 2 + (h[ys, xs - 1] - h[ys, xs + 1]) ** 2))
            slope = int(d.sum()) // len(ys)
        else:
            slope = -1
        max_ext, min_ext, angle = shape(region)
        px, py = (pos[i][1], pos[i][0]) if count == 1 else (-1, -1)
        out.append((px, py, area, int(ext), mean, slope, max_ext, min_ext, angle))
    return out


def shape(region):
    ys, xs = np.nonzero(region)
    x0, x1, y0, y1 = xs.min(), xs.max(), ys.min(), ys.max()
    if x0 == x1 and y0 == y1:
        return 1.0, 1.0, float("nan")
    if x0 == x1:
        return float(len(xs)), 1.0, 90.0
    if y0 == y1:
        return float(len(xs)), 1.0, 0.0
    padded = np.pad(region, 1)
    outside = ~(padded[:-2, 1:-1] & padded[2:, 1:-1] & padded[1:-1, :-2] & padded[1:-1, 2:])
    edge = (xs == x0) | (xs == x1) | (ys == y0) | (ys == y1) | outside[ys, xs]
    bx, by = xs[edge].astype(float), ys[edge].astype(float)
    d2 = (bx[:, None] - bx[None, :]) ** 2 + (by[:, None] - by[None, :]) ** 2
    best = d2.max()
    pairs = np.argwhere(np.triu(d2 == best, 1))
    i, j = pairs[0]
    if (bx[j], by[j]) < (bx[i], by[i]):
        i, j = j, i
    dx, dy = bx[j] - bx[i], by[j] - by[i]
    if dx < 0 or (dx == 0 and dy < 0):
        dx, dy = -dx, -dy
    a = math.degrees(math.atan2(dy, dx))
    angle = a if len(pairs) == 1 else float("nan")
    if a == 90.0:
        min_ext = float(x1 - x0 + 1)
    else:
        t = math.radians(a - 90.0)
        p = bx * math.cos(t) + by * math.sin(t)
        min_ext = float(p.max() - p.min())
    return math.sqrt(best), min_ext, angle


def summits(m, t):
    out = []
    for y in range(1, H - 1):
        for x in range(1, W - 1):
            f = m[y, x]
            g, hh, l, mm = m[y, x - 1], m[y, x + 1], m[y - 1, x], m[y + 1, x]
            if NO_DATA in (f, g, hh, l, mm):
                continue
            if not (f > g + t and f > hh + t and f > l + t and f > mm + t):
                continue
            s = int(g + hh + l + mm)
            mean = int(f) - (s // 4 if s >= 0 else -((-s) // 4))
            slope = int(math.sqrt(8.0 * ((g - f) ** 2 + (hh - f) ** 2 + (l - f) ** 2 + (mm - f) ** 2)) + 0.5)
            lap = float((hh + g - 2 * f) + (mm + l - 2 * f))
            radius = -2.0 * STEP * STEP / lap
            out.append((x, y, int(f), mean, slope, radius))
    return out


def separate_map():
    y, x = np.mgrid[0:40, 0:40].astype(float)
    z = np.zeros((40, 40))
    for k, (cx, cy, s) in enumerate(((8.2, 8.3, 1.5), (20.2, 9.1, 2.0), (31.4, 8.7, 1.2),
                                     (9.3, 30.2, 2.2), (21.1, 29.4, 1.4), (31.6, 31.3, 1.8))):
        a = (60 + 10 * k) * (1 if k % 2 == 0 else -1)
        z += a * np.exp(-((x - cx) ** 2 + (y - cy) ** 2) / (2 * s * s))
    return np.round(z).astype(np.int64)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    sep = separate_map()
    with open(os.path.join(here, "..", "tests", "data", "cells", "areal_features_separate.txt"), "w") as out:
        out.write("map 40 40\n" + "\n".join(" ".join(str(int(v)) for v in row) for row in sep) + "\n")
    m = make_map()
    lines = ["map %d %d" % (W, H)]
    lines += [" ".join(str(int(v)) for v in row) for row in m]
    for band in (4, 0):
        for kind, peaks in (("peaks", True), ("valleys", False)):
            f = features(m, band, peaks)
            lines.append("features %s %d %d" % (kind, band, len(f)))
            lines += ["%d %d %d %d %d %d %.6f %.6f %s" % (*r[:6], r[6], r[7], "nan" if math.isnan(r[8]) else "%.6f" % r[8])
                      for r in f]
            cols = np.array([r[2:6] for r in f], dtype=float).reshape(-1, 4)
            for k, name in enumerate(("area", "height", "mean", "slope")):
                v = cols[:, k]
                if name == "slope":
                    v = v[v >= 0]
                if len(v):
                    lines.append("stats %s %d %s %.17g %.17g %.17g %.17g" % (kind, band, name, v.max(), v.min(), v.mean(), v.std(ddof=0)))
    s = summits(m, 2)
    lines.append("summits 2 %d" % len(s))
    lines += ["%d %d %d %d %d %.9g" % r for r in s]
    cols = np.array([r[2:6] for r in s], dtype=float)
    for k, name in enumerate(("height", "mean", "slope", "radius")):
        v = cols[:, k]
        lines.append("summit_stats %s %.17g %.17g %.17g %.17g" % (name, v.max(), v.min(), v.mean(), v.std(ddof=0)))
    path = os.path.join(here, "..", "tests", "data", "cells", "areal_features.txt")
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
