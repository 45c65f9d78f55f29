#!/usr/bin/python3
"""Golden picture of a 2-D plot: window, axes with major and minor ticks, plot area and a trace.

The model works the plot out from its rules: the data window grown by the margins and the aspect
factors, nice ticks on the x axis, equal divisions with minor divisions on the y axis, the axis
lines and ticks mapped to pixels in single precision, the plot area cleared over the data range,
and a trace broken at a point without data. Lines are rasterised by the memory-device model of
tools/graphics_golden.py. Text is left out (the test does not compare text pixels). The result goes
to tests/data/plots/plot2d.txt, which tests/plots/tg_plot2d_test.cpp compares with the library.

Run: /usr/bin/python3 tools/plot2d_golden.py
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from graphics_golden import Model  # noqa: E402

F = np.float32
W, H = 160, 120
ASPECT = H / W
XMIN, XMAX, YMIN, YMAX, YTICKS = -3.0, 17.0, 0.0, 2.5, 6
WINDOW_BG, PLOT_BG, AXIS, DATA = 3, 5, 7, 11
GAP = 3.4028235e38
TRACE = [(-2, 0.3), (4, 2.2), (9, GAP), (12, 1.0), (16, 2.4)]


def factors(a):
    if a >= 1:
        return 1 + 0.4 * (a - 1), 1 - 0.3 * (a - 1)
    return 1 - 0.3 * (1 / a - 1), 1 + 0.4 * (1 / a - 1)


def nice_ticks(lo, hi):
    r = hi - lo
    p = 10.0 ** math.floor(math.log10(r))
    f = r / p
    if f == 1:
        major, minor = 0.2 * p, 0.1 * p
    elif f < 3:
        major, minor = 0.5 * p, 0.1 * p
    elif f < 4:
        major, minor = p, 0.1 * p
    elif f < 7:
        major, minor = p, 0.2 * p
    else:
        major, minor = 2 * p, 0.5 * p
    first = math.ceil(lo / major) * major
    first_minor = first
    while first_minor > lo + minor:
        first_minor -= minor
    count = math.floor(abs(hi - first) / major) + 1
    return first, first_minor, major, minor, count


def minor_divisions(lo, hi, n):
    step = (hi - lo) / (n - 1)
    e = math.floor(math.log10(step))
    s = step * abs(10.0 ** (2 - e))
    d = int(s + 0.5)
    if s - d > 0.001:
        return 0
    for div, m in ((250, 5), (150, 3), (125, 5), (100, 4), (75, 3)):
        if d % div == 0:
            return m
    return 0


class Mapping:
    """Virtual device coordinates to pixels of a memory device, in single precision."""

    def __init__(self, x0, y0, x1, y1):
        self.sx = F(F(W) / F(F(x1) - F(x0)))
        self.sy = F(F(H) / F(F(y1) - F(y0)))
        self.ox = F(F(0) - F(F(x0) * self.sx))
        self.oy = F(-F(F(y0) * self.sy))

    def __call__(self, x, y):
        return float(F(F(F(x) * self.sx) + self.ox)), float(F(F(F(y) * self.sy) + self.oy))


def main():
    fx, fy = factors(ASPECT)
    xs, ys = XMAX - XMIN, YMAX - YMIN
    ll = (XMIN - 0.4 * fx * xs, YMIN - 0.23 * fy * ys)
    ur = (XMAX + 0.14 * fx * xs, YMAX + 0.09 * fy * ys)
    to_dev = Mapping(ll[0], ll[1], ur[0], ur[1])
    m = Model(W, H)
    m.run('fill', [WINDOW_BG])
    m.run('mode', ['3'])
    m.run('lcolor', [AXIS])

    def seg(x0, y0, x1, y1):
        m.run('move', to_dev(x0, y0))
        m.run('draw', to_dev(x1, y1))

    # Y axis: equal divisions, minor divisions between them.
    xa, xt, xm = XMIN - 0.03 * fx * xs, XMIN - 0.06 * fx * xs, XMIN - 0.045 * fx * xs
    step = ys / (YTICKS - 1)
    for i in range(YTICKS):
        seg(xa, YMIN + i * step, xt, YMIN + i * step)
    div = minor_divisions(YMIN, YMAX, YTICKS)
    for i in range((YTICKS - 1) * div):
        v = YMIN + i * step / div
        seg(xa, v, xm, v)
    seg(xa, YMIN, xa, YMAX)
    # X axis: nice ticks.
    ya, yt, ym = YMIN - 0.035 * fy * ys, YMIN - 0.075 * fy * ys, YMIN - 0.055 * fy * ys
    first, first_minor, major, minor, count = nice_ticks(XMIN, XMAX)
    for i in range(count):
        seg(first + i * major, ya, first + i * major, yt)
    v = first_minor
    while v <= XMAX:
        seg(v, ya, v, ym)
        v += minor
    seg(XMIN, ya, XMAX, ya)
    # The plot area over the data range, inclusive of both mapped corners.
    (cx0, cy0), (cx1, cy1) = to_dev(XMIN, YMIN), to_dev(XMAX, YMAX)
    x0, y0, x1, y1 = (int(float(F(F(c) + F(0.25)))) for c in (cx0, cy0, cx1, cy1))
    for r in range(max(y0, 0), min(y1, H - 1) + 1):
        for c in range(max(x0, 0), min(x1, W - 1) + 1):
            m.px[r][c] = PLOT_BG
    # The trace, cut to the data range, broken where a point has no data.
    m.run('clip', [cx0, cy0, cx1, cy1])
    m.run('lcolor', [DATA])
    prev = False
    for x, y in TRACE:
        if y == GAP:
            prev = False
            continue
        m.run('draw' if prev else 'move', to_dev(x, y))
        prev = True
    out = ['plot %d %d %r %r %r %r %d' % (W, H, XMIN, YMIN, XMAX, YMAX, YTICKS)]
    out.append('trace ' + ' '.join('%r %r' % p for p in TRACE))
    out += [' '.join('%02x' % v for v in row) for row in m.px]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'plots', 'plot2d.txt')
    with open(path, 'w') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
