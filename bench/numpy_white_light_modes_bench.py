#!/usr/bin/python3
"""numpy transcriptions of the white-light passes of bench/bench_white_light_modes.cpp, timed in the
same run as that program, with the ratio numpy time / our time (above 1: we are faster).

  high-2G           the per-pixel extraction of numpy_fda_extract_bench.py on the same 1024 x 1024
                    queue of 64 frames, then the map-wide pass: normal heights, their 3 x 3 average
                    held within a quarter fringe, the phase heights at the mean frequency, the mean
                    gap, every phase value moved to within half a fringe of normal plus gap, a
                    weighted plane-plus-normal model of the gap and every value moved again to
                    within half a fringe of it, the registration shift and the height counts (the
                    surface is whole, so the gap needs no island labelling)
  multi-modulation  the seven-frame modulation, its 21-point Savitzky-Golay curvature, the sharpest
                    peak (and for rule 3 the sharpest one at least 25 frames away), its parabola
                    vertex, over 256 frames of 1024 x 1024 8-bit samples, in bands of 32 rows

Run from the repository root after scripts/build release:
  env -u OPENBLAS_CORETYPE /usr/bin/python3 bench/numpy_white_light_modes_bench.py
"""
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
sys.path.insert(0, HERE)
from bench_peer import best_ms, google_benchmark  # noqa: E402
from numpy_fda_extract_bench import extract, make  # noqa: E402

SIDE, FRAMES, HALF_SG = 1024, 256, 10


def box3(v, ok):
    """The mean of the valid points of each 3 x 3 neighbourhood (NaN where none)."""
    s = np.pad(np.where(ok, v, 0.0), 1)
    c = np.pad(ok.astype(np.float64), 1)
    h, w = v.shape
    tot = sum(s[dy:dy + h, dx:dx + w] for dy in range(3) for dx in range(3))
    cnt = sum(c[dy:dy + h, dx:dx + w] for dy in range(3) for dx in range(3))
    return np.where(ok & (cnt > 0), np.trunc(tot / np.maximum(cnt, 1)), np.nan)


def high2g(q, a, thresh, ramp=1024.0, C=4096):
    height, slope, icpt, k0, first = extract(q, a, thresh, ramp)
    ok = np.isfinite(height) & np.isfinite(slope) & np.isfinite(icpt)
    m = 64 / (2 * np.pi) * ramp
    F = np.rint(m * slope + height)
    K = k0[ok].mean()
    S = K / (16 * 4 * ramp / C)
    E = np.rint(F * S).reshape(SIDE, SIDE)
    okm = ok.reshape(SIDE, SIDE)
    E = np.clip(box3(E, okm), E - C // 4, E + C // 4)
    B = np.rint((height + ((K - first) * slope + icpt) / K * m) * S).reshape(SIDE, SIDE)
    D = (B - E)[okm] * (2 * np.pi / C)
    g = np.arctan2(np.sin(D).sum(), np.cos(D).sum()) * C / (2 * np.pi)
    B = B - C * np.rint((B - (E + g)) / C)
    y, x = np.nonzero(okm)
    gap = (B - E)[okm]
    wgt = 1.0 / (1.0 + np.abs(gap - g))
    A = np.stack([np.ones_like(gap), x, y, E[okm]], axis=1)
    coef = np.linalg.lstsq(A * wgt[:, None], gap * wgt, rcond=None)[0]
    model = A @ coef
    b = B[okm] - C * np.rint((B[okm] - E[okm] - model) / C)
    rr = (b - E[okm]).mean()
    sh = -C * np.rint(rr / C)
    out = np.full((SIDE, SIDE), np.nan)
    out[okm] = (b + sh) * (16 * 4 * ramp / C / K)
    return out


def make_scan(rule):
    """The scan of bench_white_light_modes' Scan, frames first: one column per peak frame."""
    n = SIDE * SIDE
    i = np.arange(n)
    a = 60 + ((i % SIDE) // 16 + (i // SIDE) // 16) // 2
    f = np.arange(FRAMES)[:, None]
    c = np.arange(a.max() + 1)[None, :]
    s = 90 * np.exp(-((f - c) / 8.0) ** 2) * np.cos(np.pi / 2 * (f - c))
    if rule == 3:
        s += 60 * np.exp(-((f - c - 90) / 8.0) ** 2) * np.cos(np.pi / 2 * (f - c - 90))
    return np.rint(120 + s).astype(np.uint8)[:, a]


def sg_coeffs(m):
    i = np.arange(-m, m + 1, dtype=np.float64)
    a2 = 45 * i * i / (m * (m + 1) * (2 * m + 1) * (2 * m - 1) * (2 * m + 3)) - 15 / ((2 * m - 1) * (2 * m + 1) * (2 * m + 3))
    a1 = 3 * i / (m * (m + 1) * (2 * m + 1))
    return a1, a2


def peaks(x, rule, a1, a2, ramp=1024.0, min_sep=25):
    n = x.shape[0]
    x = x.astype(np.int64)
    M = np.zeros(x.shape, np.int64)
    M[3:n - 3] = ((7 * (x[2:n - 4] - x[4:n - 2]) - x[0:n - 6] + x[6:n]) ** 2 +
                  (4 * (2 * x[3:n - 3] - x[1:n - 5] - x[5:n - 1])) ** 2) // 256
    Mf = M.astype(np.float64)
    Cv = np.zeros(x.shape)
    lo, hi = HALF_SG, n - HALF_SG
    for j in range(2 * HALF_SG + 1):
        Cv[lo:hi] += a2[j] * Mf[j:j + hi - lo]
    cols = np.arange(x.shape[1])
    k = np.arange(n)[:, None]

    def pick(C):
        K = np.argmin(C, axis=0)
        c = C[K, cols]
        K = np.where(c < 0, K, 0)
        c = np.where(c < 0, c, 0)
        s = np.zeros(x.shape[1])
        inner = (K >= lo) & (K < hi)
        for j in range(2 * HALF_SG + 1):
            s += np.where(inner, a1[j] * Mf[np.clip(K - HALF_SG + j, 0, n - 1), cols], 0)
        return K, np.where(c < 0, K - s / (2 * np.where(c < 0, c, -1)), K)

    K0, r0 = pick(Cv)
    sat = (x >= 255).any(axis=0)
    h0 = np.where((K0 >= 32) & (K0 <= n - 32) & ~sat, np.trunc(ramp * r0), np.nan)
    if rule != 3:
        return h0
    K1, r1 = pick(np.where(np.abs(k - K0) < min_sep, 0.0, Cv))
    swap = K1 < K0
    K0, K1, r0, r1 = np.where(swap, K1, K0), np.where(swap, K0, K1), np.where(swap, r1, r0), np.where(swap, r0, r1)
    good = (K0 >= 32) & (K0 <= n - 32) & (K1 >= 32) & (K1 <= n - 32) & ~sat
    return np.where(good, np.rint(np.trunc(ramp * r1) - np.trunc(ramp * r0)), np.nan)


def multi_modulation(scan, rule, band=32 * SIDE):
    a1, a2 = sg_coeffs(HALF_SG)
    return np.concatenate([peaks(scan[:, s:s + band], rule, a1, a2) for s in range(0, scan.shape[1], band)])


def main():
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "release", "bench",
                                                             "bench_white_light_modes")
    peer = {}
    for elem in (1, 2):
        q, a = make(SIDE, SIDE, elem)
        thresh = np.float32(16 * 6.872e12 / 2 ** 36 * (256 if elem == 2 else 1))
        assert np.isfinite(high2g(q, a, thresh)).mean() > 0.5
        peer[f"BM_High2g/{elem}/real_time"] = best_ms(lambda: high2g(q, a, thresh), runs=2)
        del q
    for rule in (0, 3):
        scan = make_scan(rule)
        res = []
        peer[f"BM_MultiModulation/{rule}/real_time"] = best_ms(lambda: res.append(multi_modulation(scan, rule)), runs=1)
        assert np.isfinite(res[0]).mean() > 0.5
        del scan
    ours = google_benchmark(exe, repetitions=3) if os.path.exists(exe) else {}
    for name, ms in peer.items():
        if name in ours:
            print("%-34s numpy %9.1f ms   ours %9.1f ms   numpy / ours %.2f" % (name, ms, ours[name], ms / ours[name]))
        else:
            print("%-34s numpy %9.1f ms" % (name, ms))


if __name__ == "__main__":
    main()
