#!/usr/bin/python3
"""Reference ISO cell heights for the test-surface map case of tests/cells/test_map_cell_test.cpp.

A 34 x 30 map of integer heights h = (7x^2 + 3y^2 + 5xy + 13x) mod 61 - 30 whose data fill the
window (4, 3, 27, 23) except two holes, with no data around it. The map is cut into 5 x 5 cells
twice: its own window (34 x 30) and its data window (27 x 23). Widths W div 5, the first W mod 5
columns of cells one wider; heights likewise. Per cell with a valid point: peak, valley, pv; R3z
is the third-highest peak minus the third-lowest valley of the separate 4-connected regions
(scipy.ndimage.label) of the points above (peaks) and below (valleys) t, the cell's mean
truncated toward zero; a cell with fewer than three of either has no R3z.

Prints, for each cut: mean peak, |mean valley|, mean pv, largest pv, mean R3z (nan: none), and
the number of cells with a pv and with an R3z.
"""
import math

import numpy as np
from scipy import ndimage

W, H = 34, 30
DATA = (4, 3, 27, 23)  # x, y, width, height
HOLES = [(10, 12), (20, 7)]


def make_map():
    y, x = np.mgrid[0:H, 0:W]
    h = (7 * x * x + 3 * y * y + 5 * x * y + 13 * x) % 61 - 30
    valid = np.zeros((H, W), bool)
    dx, dy, dw, dh = DATA
    valid[dy:dy + dh, dx:dx + dw] = True
    for hx, hy in HOLES:
        valid[hy, hx] = False
    return h.astype(np.int64), valid


def sizes(n, k=5):
    return [n // k + (1 if i < n % k else 0) for i in range(k)]


def r3z(h, valid):
    vals = h[valid]
    t = math.trunc(vals.mean())
    four = ndimage.generate_binary_structure(2, 1)
    out = []
    for keep, pick in ((valid & (h > t), np.max), (valid & (h < t), np.min)):
        lab, n = ndimage.label(keep, structure=four)
        if n < 3:
            return None
        ext = [pick(h[lab == i]) for i in range(1, n + 1)]
        ext.sort(reverse=pick is np.max)
        out.append(ext[2])
    return float(out[0] - out[1])


def cut(h, valid, win):
    x0, y0, w, h_ = win
    peaks, valleys, pvs, r3s = [], [], [], []
    y = y0
    for ch in sizes(h_):
        x = x0
        for cw in sizes(w):
            hv, vv = h[y:y + ch, x:x + cw], valid[y:y + ch, x:x + cw]
            x += cw
            if not vv.any():
                continue
            peaks.append(hv[vv].max())
            valleys.append(hv[vv].min())
            pvs.append(hv[vv].max() - hv[vv].min())
            r = r3z(hv, vv)
            if r is not None:
                r3s.append(r)
        y += ch
    return (np.mean(peaks), abs(np.mean(valleys)), np.mean(pvs), max(pvs),
            np.mean(r3s) if r3s else float('nan'), len(pvs), len(r3s))


def main():
    h, valid = make_map()
    for name, win in (('own window', (0, 0, W, H)), ('data window', DATA)):
        mp, mv, mpv, mx, mr3, n, nr3 = cut(h, valid, win)
        print(f'{name}: mean peak {mp!r}, mean valley {mv!r}, mean pv {mpv!r}, largest pv {mx}, '
              f'mean R3z {mr3!r}, cells {n}, R3z cells {nr3}')


if __name__ == '__main__':
    main()
