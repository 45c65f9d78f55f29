#!/usr/bin/python3
"""numpy references of the white-light per-pixel steps.

    fda_reference.py dft64 IN OUT            rows of 64 uint8 -> 2^18 Re, Im of bins 12..20 (int64 sums
                                             with twiddles rounded half away from zero), text
    fda_reference.py spectrum IN BYTES FIRST COUNT OUT
                                             rows of 64 samples (1 or 2 bytes, little-endian) ->
                                             power and phase of X(k) = (-1)^k conj(rfft(s)[k]), text
    fda_reference.py fit IN OUT              rows of n (power, phase) float32 pairs, n first (int32) ->
                                             slope and intercept of numpy.polyfit(x, y, 1, w=sqrt(P))
                                             after the one-step unwrap, text
    fda_reference.py extract SWL RAMP THRESH OUT
                                             the 8-bit band extraction of every pixel of a scan file:
                                             float64 rows (height or nan, slope, phase, k0, first_bin)
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def round_away(v):
    return (np.sign(v) * np.floor(np.abs(v) + 0.5)).astype(np.int64)


def twiddles():
    k = np.arange(12, 21)[:, None]
    n = np.arange(64)[None, :]
    j = (k * (n - 32)) % 64
    return round_away(np.cos(2 * np.pi * j / 64) * 2 ** 18), round_away(np.sin(2 * np.pi * j / 64) * 2 ** 18)


def dft64(x):
    c, s = twiddles()
    x = x.astype(np.int64)
    return x @ c.T, x @ s.T


def common(s, first, count):
    f = np.fft.rfft(s.astype(np.float64), axis=-1)
    k = np.arange(first, first + count)
    return ((-1.0) ** k) * np.conj(f[..., k])


def unwrap_once(y):
    pi, two_pi = np.float32(3.1415927), np.float32(6.2831855)
    y = y.astype(np.float32).copy()
    for i in range(1, y.shape[-1]):
        d = y[..., i] - y[..., i - 1]
        y[..., i] = np.where(d > pi, y[..., i] - two_pi, np.where(-d > pi, y[..., i] + two_pi, y[..., i]))
    return y


def extract(path, ramp, thresh):
    import swl_struct
    h, sec = swl_struct.read(path)
    w, hh = h["window_width"], h["window_height"]
    n = w * hh
    q = np.array(sec["pxfbuf"], np.uint8).reshape(64, n)
    a = np.array(sec["pfn"], np.int64)
    nframes = h["n_frames"]
    out = np.full((n, 5), np.nan)
    ok = (a >= 32) & (a <= nframes - 32)
    idx = ((a - 32)[None, :] + np.arange(64)[:, None]) % 64
    s = q[idx, np.arange(n)[None, :]].T                       # (n, 64)
    ok &= ~(s == 255).any(axis=1)
    re, im = dft64(s)
    x, y = re[:, 1:].astype(np.float32), im[:, 1:].astype(np.float32)   # bins 13..20
    p = x * x + y * y
    flags = p > np.float32(thresh)
    ph = np.where(flags, np.arctan2(y, x), np.float32(0)).astype(np.float32)
    for i in np.nonzero(ok)[0]:
        f = flags[i]
        if not f.any():
            continue
        hb = int(np.argmax(np.where(f, p[i], -1)))
        if hb <= 0 or hb >= 7:
            continue
        j = hb
        while j > 0 and f[j - 1]:
            j -= 1
        k = hb + 1
        while k < 8 and f[k]:
            k += 1
        if k - j < 3:
            continue
        m = min(k - j, 8)
        yy = unwrap_once(ph[i, j:j + m])
        slope, icpt = np.polyfit(np.arange(m, dtype=np.float64), yy.astype(np.float64), 1,
                                 w=np.sqrt(p[i, j:j + m].astype(np.float64)))
        pm, p0, pp = (float(v) for v in p[i, hb - 1:hb + 2])
        k0 = hb + 13 + (pm - pp) / (2 * (pm + pp - 2 * p0))
        out[i] = (np.trunc(np.float32(ramp) * np.float32(a[i])), slope, icpt, k0, j + 13)
    return out


def main():
    mode = sys.argv[1]
    if mode == "dft64":
        x = np.fromfile(sys.argv[2], np.uint8).reshape(-1, 64)
        re, im = dft64(x)
        np.savetxt(sys.argv[3], np.hstack([re, im]), fmt="%d")
    elif mode == "spectrum":
        dt = np.uint8 if sys.argv[3] == "1" else "<u2"
        s = np.fromfile(sys.argv[2], dt).reshape(-1, 64)
        X = common(s, int(sys.argv[4]), int(sys.argv[5]))
        np.savetxt(sys.argv[6], np.hstack([np.abs(X) ** 2, np.angle(X)]), fmt="%.17g")
    elif mode == "fit":
        data = open(sys.argv[2], "rb").read()
        rows, at = [], 0
        while at < len(data):
            n = int(np.frombuffer(data, "<i4", 1, at)[0])
            v = np.frombuffer(data, "<f4", 2 * n, at + 4).reshape(n, 2)
            at += 4 + 8 * n
            y = unwrap_once(v[:, 1])
            rows.append(np.polyfit(np.arange(n, dtype=np.float64), y.astype(np.float64), 1,
                                   w=np.sqrt(v[:, 0].astype(np.float64))))
        np.savetxt(sys.argv[3], np.array(rows), fmt="%.9g")
    elif mode == "extract":
        extract(sys.argv[2], float(sys.argv[3]), float(sys.argv[4])).astype("<f8").tofile(sys.argv[5])


if __name__ == "__main__":
    main()
