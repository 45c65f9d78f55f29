#!/usr/bin/python3
"""The texture figures of bench/bench_texture_results.cpp computed with numpy and scipy on the same
1024 x 1024 aperture map (5 % holes): Ra, Rq, Rmax, H (10 % to 95 % band), Rsk and Rku about
zero, Rtm (3 x 3 sub-window peak-to-valley), Rz and R3z of separate 4-connected peak and valley
regions, the row and column five-point heights (SRzX, SRzY), the material ratio levels and ratios
of one sort, and the bearing-ratio core line over the cumulative height curve. The C++ request
also computes SRz over the 2046 lines through the centre and the probability fit, which this peer
leaves out, so the ratio printed is the C++ program's disadvantage. The peer works on the map as
generated, the cell on its plane-removed copy: the figures differ, the work is the same.

Run: /usr/bin/python3 bench/numpy_texture_results_bench.py [path to bench_texture_results]
"""
import os
import sys

import numpy as np
from scipy import ndimage

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tools'))
from aperture_map import NO_DATA, make_aperture_map  # noqa: E402
from bench_peer import best_ms, google_benchmark  # noqa: E402


def region_extremes(z, valid, level, structure, n, peaks):
    """The n highest peaks (lowest valleys) of separate regions above (below) level."""
    sel = valid & ((z > level) if peaks else (z < level))
    labels, count = ndimage.label(sel, structure=structure)
    idx = np.arange(1, count + 1)
    ext = (ndimage.maximum if peaks else ndimage.minimum)(z, labels, idx)
    ext = np.sort(ext)
    return ext[::-1][:n] if peaks else ext[:n]


def line_rz(z, valid, axis):
    """Mean five-point height of the rows (axis 1) or columns (axis 0)."""
    zf = np.where(valid, z, 0).astype(float)
    cnt = valid.sum(axis=axis, keepdims=True)
    mean = zf.sum(axis=axis, keepdims=True) / np.maximum(cnt, 1)
    structure = np.array([[0, 0, 0], [1, 1, 1], [0, 0, 0]]) if axis == 1 else np.array([[0, 1, 0]] * 3)
    out = []
    for peaks in (True, False):
        sel = valid & ((zf > mean) if peaks else (zf < mean))
        labels, count = ndimage.label(sel, structure=structure)
        idx = np.arange(1, count + 1)
        ext = (ndimage.maximum if peaks else ndimage.minimum)(zf, labels, idx)
        pos = ndimage.minimum_position(labels, labels, idx)
        line = np.array([p[0] if axis == 1 else p[1] for p in pos])
        order = np.lexsort((-ext if peaks else ext, line))
        line, ext = line[order], ext[order]
        first = np.searchsorted(line, line, side='left')
        rank = np.arange(len(line)) - first
        keep = rank < 5
        sums = np.bincount(line[keep], weights=ext[keep], minlength=z.shape[0])
        counts = np.bincount(line[keep], minlength=z.shape[0])
        out.append((sums, counts))
    (ps, pc), (vs, vc) = out
    ok = (pc == 5) & (vc == 5)
    return np.mean((ps[ok] - vs[ok]) / 5)


def figures(z):
    valid = z < NO_DATA
    v = z[valid].astype(float)
    res = {}
    res['Ra'] = np.mean(np.abs(v))
    r = np.sqrt(np.mean(v * v))
    res['Rq'] = r
    res['Rmax'] = v.max() - v.min()
    s = np.sort(v)
    lo, hi = np.quantile(s, [0.10, 0.95])
    res['H'] = hi - lo
    res['Rsk'] = np.mean(v ** 3) / r ** 3
    res['Rku'] = np.mean(v ** 4) / r ** 4
    h, w = z.shape
    pvs = []
    for j in range(3):
        for k in range(3):
            y0, y1 = j * (h // 3), (j + 1) * (h // 3) if j < 2 else h
            x0, x1 = k * (w // 3), (k + 1) * (w // 3) if k < 2 else w
            sub = z[y0:y1, x0:x1]
            sv = sub[sub < NO_DATA]
            pvs.append(sv.max() - sv.min())
    res['Rtm'] = np.mean(pvs)
    four = ndimage.generate_binary_structure(2, 1)
    level = int(v.mean())
    p = region_extremes(z, valid, level, four, 5, True)
    q = region_extremes(z, valid, level, four, 5, False)
    res['Rz'] = (p.sum() - q.sum()) / 5
    res['R3z'] = p[2] - q[2]
    res['SRzX'] = line_rz(z, valid, 1)
    res['SRzY'] = line_rz(z, valid, 0)
    # Material ratio: levels at five ratios and ratios at five heights from the one sort.
    n = len(s)
    pct = np.array([10, 50, 90, 90, 10, 100, 100, 100], float)
    res['levels'] = s[np.clip(n - np.trunc(n - (100 - pct) / 100 * (n - 1)).astype(int), 0, n - 1)]
    res['ratios'] = 100 - 100 * np.searchsorted(s, res['levels'][:5]) / n
    a, b = sorted((res['levels'][3], res['levels'][4]))
    between = s[(s >= a) & (s <= b)]
    res['mean_between'] = between.mean()
    # Bearing ratio: the cumulative curve in 1000 points and the 40 % secant of least slope.
    levels = np.linspace(s[-1], s[0], 1000)
    ratio = 100 * (n - np.searchsorted(s, levels)) / n
    j = np.searchsorted(ratio, ratio + 40)
    ok = j < len(ratio)
    slope = (levels[j[ok]] - levels[ok]) / np.maximum(ratio[j[ok]] - ratio[ok], 1e-12)
    i = np.argmax(slope)
    res['Rk_secant'] = (i, slope[i])
    return res


def main():
    z = make_aperture_map()
    best = best_ms(lambda: figures(z))
    print(f"numpy/scipy texture figures: best {best:.1f} ms")
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build', 'release', 'bench',
                                                             'bench_texture_results')
    if not os.path.exists(exe):
        print(f"{exe} not built; run scripts/build release")
        return
    ours = google_benchmark(exe, '^BM_TextureResults/1024/')['BM_TextureResults/1024/real_time']
    print(f"C++ whole request: {ours:.1f} ms; numpy / C++ = {best / ours:.2f}")


if __name__ == '__main__':
    main()
