#!/usr/bin/python3
"""Reference values for the robust peak-to-valley tests, computed with numpy.

Writes one int32 map per case (little endian, row by row) into the directory given and prints
  case <name> <file> <width> <height> <removal bits> <residual remove> <N> <mode>
       <fit PV> <residual rms> <PVr or nan> <clip high> <clip low> <points clipped> <fewest outside>
The fit is a least-squares fit of the 36 leading Fringe terms (tools/zernike_reference.py) about
the window centre ((w - 1) >> 1, (h - 1) >> 1), the centre pixel left out, normalised to the
farthest valid point; surfaces are evaluated within that radius and truncated toward zero.
Modes: 0 centred band, 2 the two walks of the search written out below.

Run: /usr/bin/python3 tools/pvr_reference.py DIR [--bench W H]
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zernike_reference import basis  # noqa: E402

NO_DATA = 0x7FFFFFF8
KINDS = [(0x1, [0]), (0x2, [1, 2]), (0x4, [3]), (0x8, [4, 5]), (0x10, [6, 7]), (0x20, [8])]


def surface_case(w, h, form, noise, spikes, holes, seed):
    rng = np.random.default_rng(seed)
    yy, xx = np.mgrid[0:h, 0:w].astype(float)
    u, v = (xx - w / 2) / (w / 2), (yy - h / 2) / (h / 2)
    z = form[0] * (u * u + v * v) + form[1] * (u * u - v * v) + form[2] * u * (u * u + v * v) + form[3] * u
    if len(form) > 4:  # the 45-degree astigmatism and the y coma
        z = z + form[4] * 2 * u * v + form[5] * v * (u * u + v * v)
    z = z + rng.uniform(-noise, noise, z.shape)
    z = np.rint(z).astype(np.int64)
    for s in spikes:
        idx = rng.choice(w * h, size=s[0], replace=False)
        z.flat[idx] += s[1]
    if holes:
        idx = rng.choice(w * h, size=holes, replace=False)
        z.flat[idx] = NO_DATA
    return z


def analyse(z, bits, remove_on, n_factor):
    h, w = z.shape
    valid = z < NO_DATA
    cx, cy = (w - 1) >> 1, (h - 1) >> 1
    rr, cc = np.nonzero(valid)
    dx, dy = cc - cx, rr - cy
    radius2 = int(np.max(dx * dx + dy * dy))
    fit_pts = ~((cc == cx) & (rr == cy))
    B = basis(np.hypot(dx[fit_pts], dy[fit_pts]) / math.sqrt(radius2), np.arctan2(dy[fit_pts], dx[fit_pts]))[:, :36]
    coef = np.linalg.lstsq(B, z[valid][fit_pts].astype(float), rcond=None)[0]
    gy, gx = np.mgrid[0:h, 0:w]
    gdx, gdy = gx - cx, gy - cy
    inside = np.hypot(gdx, gdy) <= math.sqrt(radius2)
    Ball = basis(np.hypot(gdx, gdy) / math.sqrt(radius2), np.arctan2(gdy, gdx))[..., :36]

    def surf(c):
        return np.trunc(Ball @ c).astype(np.int64)

    removed = np.zeros(36, bool)
    for bit, terms in KINDS:
        if bits & bit:
            removed[terms] = True
    res = z.copy()
    sub = valid & inside
    res[sub] -= surf(np.where(removed, 0.0, coef))[sub]
    if remove_on:
        res[sub] -= surf(np.where(removed, coef, 0.0))[sub]
    rms = math.sqrt(np.mean(res[valid].astype(float) ** 2))
    fit = surf(coef)[inside]
    peak, valley = int(fit.max()), int(fit.min())
    wres = n_factor * rms
    pvr = (peak - valley) + wres
    src_pv = int(z[valid].max() - z[valid].min())
    return z[valid], peak, valley, rms, wres, pvr, src_pv


def search(vals, peak, valley, wres, height):
    """The two walks: the top limit down from peak + w, then the bottom limit up from valley - w."""
    hi_set = vals[vals > peak - wres]
    lo_set = vals[(vals <= peak - wres) & (vals < valley + wres)]
    if hi_set.size == 0 and lo_set.size == 0:
        return None
    hv, hn = np.unique(hi_set, return_counts=True)
    hv, hn = hv[::-1], hn[::-1]
    lv, ln = np.unique(lo_set, return_counts=True)
    s = 0.025 * wres
    best = [2**31 - 1, 0.0, 0.0]

    def offer(n, t, b):
        if n < best[0]:
            best[:] = [n, t, b]

    g = t = peak + wres
    k, a = 0, 0
    while t >= peak:
        b = t - height
        while k < len(hv) and hv[k] > t:
            a += hn[k]
            k += 1
        offer(a + int(ln[lv < b].sum()), t, b)
        if k < len(hv) and hv[k] > g - s:
            if hv[k] >= t:
                a += hn[k]
                k += 1
            if k < len(hv):
                t = float(hv[k])
                continue
        g -= s
        t = g
    g = b = valley - wres
    k, n = 0, 0
    while b <= valley:
        t = b + height
        while k < len(lv) and lv[k] < b:
            n += ln[k]
            k += 1
        offer(n + int(hn[hv > t].sum()), t, b)
        if k < len(lv) and lv[k] < g + s:
            if lv[k] <= b:
                n += ln[k]
                k += 1
            if k < len(lv):
                b = float(lv[k])
                continue
        g += s
        b = g
    return best[1], best[2]


def fewest_outside(vals, height):
    v = np.sort(vals)
    below = np.arange(len(v))
    above = len(v) - np.searchsorted(v, v + height, side="right")
    return int(np.min(below + above))


CASES = [
    # name, w, h, form (power, astigmatism, coma, tilt[, astigmatism at 45 degrees, y coma]), noise, spikes [(count, height)], holes, seed,
    # removal bits, residual remove, N, mode
    ("power and astigmatism with spikes, searched", 81, 67, (3000, 800, 0, 500), 40, [(12, 2500), (9, -2000)], 150,
     1, 0x7, 1, 3, 2),
    ("the same, centred", 81, 67, (3000, 800, 0, 500), 40, [(12, 2500), (9, -2000)], 150, 1, 0x7, 1, 3, 0),
    ("the parent's tilt kept in the residual", 65, 57, (500, 900, 0, 0), 25, [(20, 900)], 0, 2, 0x2, 0, 2, 0),
    ("spikes on both sides, N 6, searched", 73, 73, (-2000, 0, 300, 0), 30, [(15, 3000), (15, -3000)], 40, 3,
     0x1F, 1, 6, 2),
    ("noise alone: below six residual rms", 40, 30, (0, 0, 0, 0), 50, [], 0, 4, 0x7, 1, 3, 2),
    ("uniform noise, N 6: above the map's PV", 40, 30, (2000, 0, 0, 0), 50, [], 0, 5, 0x7, 1, 6, 2),
    ("every low kind kept in the residual", 61, 53, (1500, 1200, 900, 700, 1100, 800), 30, [(10, 1500)], 30,
     6, 0x3F, 0, 3, 0),
]


def main():
    out = sys.argv[1]
    if len(sys.argv) > 2 and sys.argv[2] == "--bench":
        import time
        w, h = int(sys.argv[3]), int(sys.argv[4])
        z = surface_case(w, h, (3000, 800, 400, 500), 40, [(2000, 2500), (2000, -2000)], 0, 9)
        z.astype("<i4").tofile(os.path.join(out, "bench.map"))
        t0 = time.perf_counter()
        vals, peak, valley, rms, wres, pvr, _ = analyse(z, 0x7, 1, 3)
        search(vals, peak, valley, wres, pvr)
        print(f"numpy {time.perf_counter() - t0:.6f}")
        return
    for i, (name, w, h, form, noise, spikes, holes, seed, bits, on, nf, mode) in enumerate(CASES):
        z = surface_case(w, h, form, noise, spikes, holes, seed)
        path = os.path.join(out, f"case{i}.map")
        z.astype("<i4").tofile(path)
        vals, peak, valley, rms, wres, pvr, src_pv = analyse(z, bits, on, nf)
        fit_pv = peak - valley
        high = low = math.nan
        clipped = fewest = -1
        if not (pvr > src_pv or pvr < 6 * rms):
            band = search(vals, peak, valley, wres, pvr) if mode == 2 else None
            high, low = band if band else (peak + wres / 2, valley - wres / 2)
            clipped = int(np.sum((vals > high) | (vals < low)))
            fewest = fewest_outside(vals, pvr)
        else:
            pvr = math.nan
        print(f"case {name.replace(' ', '_')} {path} {w} {h} {bits} {on} {nf} {mode} {fit_pv} {rms!r} {pvr!r} "
              f"{high!r} {low!r} {clipped} {fewest}")


if __name__ == "__main__":
    main()
