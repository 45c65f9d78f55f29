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
    fda_reference.py gfda POS IN CENTRE OUT  positions (float64) and rows of 64 uint8 around centre frame
                                             CENTRE -> power (x 2^36) and phase of bins 13..20 of the
                                             frame-interval weighted sums of s - s[0], text
    fda_reference.py stats QUEUE PFN NFRAMES THRESH OUT
                                             the twelve pixel statistics (ave std skew kurt k0 start
                                             end fft_range pv sat inten_ave contrast) of every pixel
                                             of a raw 8-bit queue (64 planes) and its int32 peak
                                             frames, int64 rows, NO_DATA where not set
    fda_reference.py mm SWL RULE SEP OUT     the multi-modulation peaks of every pixel of a scan file
                                             holding the whole scan: float64 rows (frame, position)
                                             of the lower and the upper peak (rule 3) or of the
                                             sharpest (else, twice), the curvature from scipy's
                                             Savitzky-Golay second derivative
    fda_reference.py savgol                  scipy.signal.savgol_coeffs(21, 2, deriv=1) and deriv=2
                                             halved, use="dot", one line each
    fda_reference.py centroid norm|ram RAW PFN NFRAMES SLOTS RAMP MINMOD OUT
                                             envelope-centroid heights (int64, NO_DATA where none) of
                                             8-bit samples, SLOTS planes of bytes:
                                             the queue around the peaks (norm) or the whole scan (ram)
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


NO_DATA = 0x7FFFFFF8


def pixel_stats(v):
    """ave std skew kurt pv inten_ave contrast of 64 samples (NO_DATA where not set)."""
    v = np.asarray(v, np.int64)
    r = dict()
    m = np.float32(np.float32(v.sum()) / np.float32(64))
    r["inten_ave"] = int(np.float32(m + np.float32(0.5)))
    r["pv"] = int(v.max() - v.min())
    i = np.arange(57)
    a = 4 * (2 * v[i + 3] - v[i + 5] - v[i + 1])
    b = 7 * (v[i + 2] - v[i + 4]) + v[i + 6] - v[i]
    c = a * a + b * b
    e = int(float(c.max()) * 0.5)
    k = int(np.argmax(c >= e))
    width = 0
    while k + width < 57 and c[k + width] >= e:
        width += 1
    r["contrast"] = width
    h = np.abs(v.astype(np.float64) - float(m))
    if h.sum() > 0:
        j = np.arange(1, 65, dtype=np.float64)
        mu = (j * h).sum() / h.sum()
        w = h / h.sum()
        m2, m3, m4 = ((w * (j - mu) ** p).sum() for p in (2, 3, 4))
        sigma = np.sqrt(m2)
        r["ave"], r["std"] = int(mu * 1000), int(sigma * 1000)
        if m2 > 0:
            r["skew"], r["kurt"] = int(m3 * 1000 / (sigma * m2)), int(m4 * 1000 / (m2 * m2))
    return r


STATS = ["ave", "std", "skew", "kurt", "k0", "start", "end", "fft_range", "pv", "sat", "inten_ave", "contrast"]


def stats(queue, pfn, nframes, thresh):
    a = np.fromfile(pfn, "<i4").astype(np.int64)
    n = len(a)
    q = np.fromfile(queue, np.uint8).reshape(64, n)
    fits = extract_arrays(q, a, nframes, 1.0, thresh, details=True)
    rows = np.full((n, 12), NO_DATA, np.int64)
    for i in range(n):
        r = dict()
        if a[i] < 32 or a[i] > nframes - 32:
            r = pixel_stats(q[:, i])
        else:
            s = q[(a[i] - 32 + np.arange(64)) % 64, i]
            r["sat"] = int((s == 255).sum())
            if r["sat"] == 0:
                r.update(pixel_stats(s))
                if not np.isnan(fits[i, 0]):
                    k0, hb, j, k = fits[i, 3], int(fits[i, 5]), int(fits[i, 6]), int(fits[i, 7])
                    r.update(k0=int(np.float32(np.float32(k0) * np.float32(1000)) / np.float32(64)),
                             fft_range=k - j, start=hb - j, end=k - hb - 1)
        for c, name in enumerate(STATS):
            if name in r:
                rows[i, c] = r[name]
    return rows


def mm_peaks(q, rule, sep):
    """Rows of (frame, position) pairs for every pixel of q, a (frames, pixels) array."""
    from numpy.lib.stride_tricks import sliding_window_view
    from scipy.signal import savgol_coeffs
    a1 = savgol_coeffs(21, 2, deriv=1, use="dot")
    a2 = savgol_coeffs(21, 2, deriv=2, use="dot") / 2
    x = q.T.astype(np.int64)
    npix, n = x.shape
    m = np.zeros((npix, n), np.int64)
    k = np.arange(3, n - 3)
    a = 7 * (x[:, k - 1] - x[:, k + 1]) - x[:, k - 3] + x[:, k + 3]
    b = 4 * (2 * x[:, k] - x[:, k - 2] - x[:, k + 2])
    m[:, k] = (a * a + b * b) // 256
    windows = sliding_window_view(m, 21, axis=1).astype(np.float64)
    c, s = np.zeros((npix, n)), np.zeros((npix, n))
    c[:, 10:n - 10], s[:, 10:n - 10] = windows @ a2, windows @ a1
    rows = np.arange(npix)

    def sharpest(allowed):
        # The first frame of the most negative curvature among those allowed, 0 when none is negative.
        v = np.where(allowed, c, 0.0)
        best = np.argmin(v, axis=1)
        return np.where(v[rows, best] < 0, best, 0)

    def refined(f):
        cf, sf = c[rows, f], s[rows, f]
        return np.where(cf < 0, f - sf / (2 * np.where(cf < 0, cf, -1.0)), f.astype(np.float64))

    first = sharpest(np.ones((npix, n), bool))
    frames = np.arange(n)[None, :]
    if rule == 3:
        second = sharpest((frames <= first[:, None] - sep) | (frames >= first[:, None] + sep))
        lo, hi = np.minimum(first, second), np.maximum(first, second)
        # Equal frames keep the first's refined position first, as a sort of pairs would.
        return np.stack([lo, refined(lo), hi, refined(hi)], axis=1)
    return np.stack([first, refined(first), first, refined(first)], axis=1)


def centroid(kind, raw, pfn, nframes, slots, ramp, minmod):
    a = np.fromfile(pfn, "<i4").astype(np.int64)
    n = len(a)
    q = np.fromfile(raw, np.uint8).reshape(slots, n).astype(np.int64)
    t = int(255 * np.float32(minmod) * 2 / 100)
    r = float(np.float32(ramp))
    out = np.full(n, NO_DATA, np.int64)

    def modulated(x, c):
        return abs(2 * x[c] - x[c - 2] - x[c + 2]) + abs(2 * (x[c - 1] - x[c + 1])) >= t

    for i in range(n):
        b = int(a[i])
        if kind == "norm":
            half = slots // 2
            if b < half or b > nframes - half or (q[:, i] == 255).any():
                continue
            w = np.roll(q[:, i], half - b % slots)
            zeros = np.nonzero(w[:half] == 0)[0]
            if len(zeros):
                k = zeros[-1]
                if slots - 1 - k < half:
                    continue
                w[:k + 1] = w[k + 1:].sum() // (slots - 1 - k)
            if not modulated(w, half):
                continue
            d = np.abs(w - w.mean())
            if d.sum() > 0:
                c = (np.arange(1, slots + 1) * d).sum() / d.sum()
                out[i] = int(r * (c + b - half))
        else:
            x = q[:nframes, i]
            if b < 15 or b >= nframes - 15 or not modulated(x, b):
                continue
            seg = x[b - 15:b + 15]
            d = np.abs(seg - seg.mean())
            if d.sum() > 0:
                out[i] = int(r * b) + int(r * (np.arange(-15, 15) * d).sum() / d.sum())
    return out


def extract(path, ramp, thresh):
    import swl_struct
    h, sec = swl_struct.read(path)
    n = h["window_width"] * h["window_height"]
    q = np.array(sec["pxfbuf"], np.uint8).reshape(64, n)
    a = np.array(sec["pfn"], np.int64)
    return extract_arrays(q, a, h["n_frames"], ramp, thresh)


def extract_arrays(q, a, nframes, ramp, thresh, details=False):
    n = len(a)
    out = np.full((n, 8 if details else 5), np.nan)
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
        f32 = np.float32
        k0 = f32(hb + 13) + (f32(pm) - f32(pp)) / (f32(2) * (f32(pm) + f32(pp) - f32(2) * f32(p0)))
        row = (np.trunc(np.float32(ramp) * np.float32(a[i])), slope, icpt, k0, j + 13)
        out[i] = row + ((hb, j, k) if details else ())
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
    elif mode == "gfda":
        pos = np.fromfile(sys.argv[2], "<f8")
        s = np.fromfile(sys.argv[3], np.uint8).reshape(-1, 64).astype(np.float64)
        j = int(sys.argv[4])
        p = pos[j - 32:j + 32]
        w = np.empty(64)
        w[0], w[63] = p[1] - p[0], p[63] - p[62]
        w[1:63] = (p[2:] - p[:-2]) / 2
        f = np.arange(13, 21)[:, None] / 64.0
        e = np.exp(2j * np.pi * f * (p - pos[j])[None, :]) * w[None, :]
        X = (s - s[:, :1]) @ e.T
        np.savetxt(sys.argv[5], np.hstack([np.abs(X) ** 2 * 2.0 ** 36, np.angle(X)]), fmt="%.17g")
    elif mode == "stats":
        stats(sys.argv[2], sys.argv[3], int(sys.argv[4]), float(sys.argv[5])).astype("<i8").tofile(sys.argv[6])
    elif mode == "mm":
        import swl_struct
        h, sec = swl_struct.read(sys.argv[2])
        n = h["window_width"] * h["window_height"]
        q = np.array(sec["pxfbuf"], np.uint8).reshape(h["pxfbuf_qsize"], n)
        rule, sep = int(sys.argv[3]), int(sys.argv[4])
        mm_peaks(q, rule, sep).astype("<f8").tofile(sys.argv[5])
    elif mode == "savgol":
        from scipy.signal import savgol_coeffs
        print(" ".join("%.17g" % v for v in savgol_coeffs(21, 2, deriv=1, use="dot")))
        print(" ".join("%.17g" % v for v in savgol_coeffs(21, 2, deriv=2, use="dot") / 2))
    elif mode == "centroid":
        centroid(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), int(sys.argv[6]), float(sys.argv[7]),
                 float(sys.argv[8])).astype("<i8").tofile(sys.argv[9])
    elif mode == "extract":
        extract(sys.argv[2], float(sys.argv[3]), float(sys.argv[4])).astype("<f8").tofile(sys.argv[5])


if __name__ == "__main__":
    main()
