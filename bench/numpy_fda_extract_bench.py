#!/usr/bin/python3
"""The white-light per-pixel extraction in vectorised numpy, the peer of bench_fda_extract:
the same 64-slot queue of fringe packets, the ring unrolled from each peak frame, rfft over the
frame axis, bins 13..20 in the common convention, the flagged run around the strongest bin, the
one-step unwrap and the weighted line fit, the parabolic peak and the coarse height.

    numpy_fda_extract_bench.py [WIDTH HEIGHT BYTES]     prints the best of 3 runs in ms
"""
import sys
import time

import numpy as np


def make(w, h, elem):
    n = w * h
    i = np.arange(n)
    a = 100 + (i % w) // 16 + (i // w) // 16
    mid, amp = (128, 90) if elem == 1 else (2048, 1500)
    q = np.zeros((64, n), np.uint8 if elem == 1 else np.uint16)
    for d in range(-32, 32):
        v = mid + amp * np.exp(-(d / 12.0) ** 2) * np.cos(np.pi / 2 * d + 0.001 * (i % 97))
        q[(a + d) % 64, i] = np.rint(v)
    return q, a


def extract(q, a, thresh, ramp=1024.0, nframes=256, first=13, count=8):
    n = q.shape[1]
    idx = ((a - 32)[None, :] + np.arange(64)[:, None]) % 64
    s = np.take_along_axis(q, idx, axis=0).astype(np.float64)
    ok = (a >= 32) & (a <= nframes - 32) & ~(s == np.iinfo(q.dtype).max).any(axis=0)
    f = np.fft.rfft(s, axis=0)[first:first + count]
    k = np.arange(first, first + count)[:, None]
    x = (((-1.0) ** k) * f.real).astype(np.float32)
    y = (-((-1.0) ** k) * f.imag).astype(np.float32)
    p = x * x + y * y
    flags = p > thresh
    hb = np.argmax(np.where(flags, p, -1), axis=0)
    ok &= flags.any(axis=0) & (hb > 0) & (hb < count - 1)
    cols = np.arange(n)
    j = hb.copy()
    for _ in range(count):
        step = (j > 0) & flags[np.maximum(j - 1, 0), cols]
        j -= step
    kk = hb + 1
    for _ in range(count):
        step = (kk < count) & flags[np.minimum(kk, count - 1), cols]
        kk += step
    m = np.minimum(kk - j, 8)
    ok &= (kk - j) >= 3
    pi, two_pi = np.float32(3.1415927), np.float32(6.2831855)
    sw = sx = sxx = sy = sxy = np.zeros(n, np.float32)
    prev = np.zeros(n, np.float32)
    for t in range(8):
        b = np.minimum(j + t, count - 1)
        use = t < m
        yy = np.arctan2(y[b, cols], x[b, cols]).astype(np.float32)
        if t:
            d = yy - prev
            yy = np.where(d > pi, yy - two_pi, np.where(-d > pi, yy + two_pi, yy))
        prev = yy
        w = np.where(use, p[b, cols], 0).astype(np.float32)
        tx = np.float32(t)
        sw, sx, sxx, sy, sxy = sw + w, sx + w * tx, sxx + w * tx * tx, sy + w * yy, sxy + w * tx * yy
    d = 1 / (sxx * sw - sx * sx)
    slope = (sxy * sw - sy * sx) * d
    icpt = (sy * sxx - sxy * sx) * d
    hm, h0, hp = (p[np.clip(hb + o, 0, count - 1), cols] for o in (-1, 0, 1))
    k0 = hb + first + (hm - hp) / (2 * (hm + hp - 2 * h0))
    height = np.where(ok, np.trunc(np.float32(ramp) * a.astype(np.float32)), np.nan)
    return height, slope, icpt, k0, j + first


def main():
    w, h, elem = (int(v) for v in sys.argv[1:4]) if len(sys.argv) > 3 else (640, 480, 1)
    q, a = make(w, h, elem)
    thresh = np.float32(16 * 6.872e12 / 2 ** 36 * (256 if elem == 2 else 1))
    best = 1e9
    for _ in range(3):
        t = time.perf_counter()
        extract(q, a, thresh)
        best = min(best, time.perf_counter() - t)
    print(f"{best * 1000:.1f}")


if __name__ == "__main__":
    main()
