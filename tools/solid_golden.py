#!/usr/bin/python3
"""Golden pictures of the solid (shaded-relief) plots, modelled with numpy from the drawing rules.

The model normalises the heights, takes the slope level of every interior point, builds the
shading table from the level histogram (quantile levels, tangent-spaced breakpoints), and paints
the plain form with zoom and offsets and the oblique form by shear and per-column hidden-surface
fill. It writes the fixture map, the colour table and the expected 8-bit stored rows (row 0 = the
bottom of the picture) to tests/data/plots/solid.txt, which tests/plots/tg_solid_test.cpp replays.

Run: /usr/bin/python3 tools/solid_golden.py
"""
import math
import os

import numpy as np

NONE = 0x7FFFFFF8
LEVELS = 8193


def fixture():
    cols, rows = 14, 11
    y, x = np.mgrid[0:rows, 0:cols]
    z = (3000 * np.sin(x / 3.0) * np.cos(y / 4.0) + 90 * x * y - 40 * y * y).astype(np.int64)
    z[4, 6] = NONE
    z[7, 2] = NONE
    z[0, 13] = NONE
    return z


def normalise(z):
    ok = z != NONE
    lo, hi = int(z[ok].min()), int(z[ok].max())
    half = (hi - lo) // 2 or 1
    h = np.full(z.shape, NONE, dtype=np.int64)
    h[ok] = (z[ok] - lo) * 512 // half
    return h


def levels(h):
    rows, cols = h.shape
    lv = np.full(h.shape, NONE, dtype=np.int64)
    for r in range(1, rows - 1):
        for c in range(1, cols - 1):
            pts = [h[r, c], h[r, c - 1], h[r, c + 1], h[r - 1, c], h[r + 1, c]]
            if any(p == NONE for p in pts):
                continue
            dx, dy = int(h[r, c - 1] - h[r, c + 1]), int(h[r - 1, c] - h[r + 1, c])
            v = math.sqrt(16 * (dx * dx + dy * dy))
            lv[r, c] = min(int(math.floor(v + 0.5)), LEVELS - 1)
    return lv


def shading(lv, entries):
    n = len(entries)
    vals = lv[lv != NONE]
    total = len(vals)
    steep = int(0.005 * total)
    j = max([L for L in range(LEVELS) if np.count_nonzero(vals >= L) > steep], default=0)
    c = int(0.7071 * n + 1)
    d = c * total // n
    k = min([L for L in range(LEVELS) if np.count_nonzero(vals <= L) > d], default=0)
    at_c = math.tan(math.asin(c / n))
    b = [k * (math.tan(math.asin(m / n)) / at_c) for m in range(n)]
    b[n - 1] = j
    shade = [entries[0]] * LEVELS
    for level in range(j + 1):
        m = 0
        while m < n - 1 and level > b[m]:
            m += 1
        shade[level] = entries[n - 1 - m]
    return shade


def plain(z, entries, no_data, zoom, xo, yo, width, height):
    lv = levels(normalise(z))
    shade = shading(lv, entries)
    img = np.zeros((height, width), dtype=np.int64)  # top row first
    rows, cols = z.shape
    for r in range(rows):
        for c in range(cols):
            colour = no_data if lv[r, c] == NONE else shade[lv[r, c]]
            img[yo + r * zoom:yo + (r + 1) * zoom, xo + c * zoom:xo + (c + 1) * zoom] = colour
    return img[::-1]


def oblique(z, entries, bg, width, height):
    rows, cols = z.shape
    wide = int(1.3 * cols)
    h = normalise(z)
    lv = levels(h)
    shade = shading(lv, entries)
    ys = [(rows + h[r, c] // 8 - r - 1) // 2 for r in range(rows) for c in range(cols) if h[r, c] != NONE]
    first, last = min(ys), max(ys)
    e = last - first
    assert height > e and width >= wide
    vo, ho = (height - e) // 2 - first, (width - wide) // 2
    img = np.full((height, width), bg, dtype=np.int64)  # row 0 = bottom
    for x in range(wide):
        prev = None
        for r in range(rows - 1, -1, -1):
            shift = (wide - cols) * (rows - 1 - r) // (rows - 1)
            c = x - shift
            if c < 0 or c >= cols or lv[r, c] == NONE:
                prev = None
                continue
            y = (rows + h[r, c] // 8 - r - 1) // 2 + vo
            if prev is not None:
                for row in range(min(y, prev), max(y, prev) + 1):
                    if img[row, x + ho] == bg:
                        img[row, x + ho] = shade[lv[r, c]]
            prev = y
    return img


def main():
    z = fixture()
    entries = list(range(20, 28))
    out = ['map %d %d' % (z.shape[1], z.shape[0])]
    out += [' '.join('N' if v == NONE else str(v) for v in row) for row in z]
    out.append('table ' + ' '.join(str(e) for e in entries))
    cases = [('plain 2 1 2 3', plain(z, entries, 3, 2, 1, 2, 31, 26)),
             ('oblique 5', oblique(z, entries, 5, 22, 80))]
    for head, img in cases:
        out.append('case %s %d %d' % (head, img.shape[1], img.shape[0]))
        out += [' '.join('%02x' % v for v in row) for row in img]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'plots', 'solid.txt')
    with open(path, 'w') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
