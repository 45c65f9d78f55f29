#!/usr/bin/python3
"""Independent reference of the histogram peak list, from numpy and scipy.

The case file (argument 1):
  line 1: SMOOTHING THRESHOLD|none EXPECTED SEPARATION BINS LOWERING [DEBUGDIR]
  line 2: W H, then H lines of W integers (>= 2147483640: no data)

Printed: nbins min max spacing K, then per peak its eighteen fields (bin level count half_lo_level
half_hi_level half_lo_bin half_hi_bin valley_lo_level valley_hi_level valley_lo_bin valley_hi_bin
mid_lo_level mid_hi_level mid_lo_bin mid_hi_bin half_points valley_points mid_points), then the
peak bins scipy.signal.find_peaks gives on the same histogram smoothed by a moving mean of
SMOOTHING bins with a height above the final threshold (its count first). With DEBUGDIR: one more
number, 1 when numpy.loadtxt reads DEBUGDIR/histo.txt as {bin, count} and DEBUGDIR/shisto.txt as
{bin, slope} of this histogram, else 0.

The histogram gives every integer value the unit interval [v, v + 1) and splits it between the
bins of width (max - min + 1) / B it overlaps, rounded to whole counts at the end (half up).
"""
import math
import os
import sys

import numpy as np
from scipy import signal

NO_DATA = 2147483640


def histogram(valid, bins):
    lo, hi = int(valid.min()), int(valid.max())
    r = hi - lo + 1
    b = min(bins, r)
    # In units of 1/B: a value's interval is [s, s + B), bin k is [k R, (k + 1) R).
    s = (valid.astype(np.int64) - lo) * b
    k1 = s // r
    first = np.minimum(s + b, (k1 + 1) * r) - s
    units = np.bincount(k1, weights=first, minlength=b + 1) + np.bincount(k1 + 1, weights=b - first,
                                                                           minlength=b + 1)
    counts = np.floor((units[:b] + b // 2) / b).astype(np.int64)
    return lo, hi, b, counts


def main():
    lines = open(sys.argv[1]).read().split("\n")
    head = lines[0].split()
    s = int(head[0])
    thr = None if head[1] == "none" else float(head[1])
    expected, separation, bins, lowering = (int(x) for x in head[2:6])
    debug_dir = head[6] if len(head) > 6 else None
    w, h = (int(x) for x in lines[1].split())
    z = np.array([[int(v) for v in lines[2 + y].split()] for y in range(h)], dtype=np.int64)
    valid = z[z < NO_DATA]
    n = valid.size
    if bins < 1:
        bins = max(127, n // 100)
    lo, hi, nb, cnt = histogram(valid, bins)
    spacing = (hi - lo) / nb

    def level(k):
        return math.trunc(k * spacing) + lo

    c = s // 2
    padded = np.concatenate([np.zeros(c), cnt.astype(float), np.zeros(s - c)])
    slope = np.zeros(nb)
    for j in range(-c, c + 1):
        slope += j * padded[c + j:c + j + nb]
    curve = np.zeros(nb)
    for k in range(1, nb):
        a, b = slope[k - 1], slope[k]
        if (a >= 0 and b < 0) or (a > 0 and b <= 0):
            at = k - 1 if cnt[k - 1] > cnt[k] else k
            curve[at] = cnt[at]
    out = []
    peaks = []
    t = 0
    if curve.any():
        t = math.trunc(w * h * thr) if thr is not None else 0
        sep = 0 if separation == 0 else math.trunc(max(separation / spacing, 1))
        u = 0
        while True:
            if u > 0:
                t = t - t // 4
            peaks = []
            for k in range(nb):
                v = curve[k]
                if v == 0 or not v > t:
                    continue
                if peaks and k - peaks[-1]["bin"] < sep:
                    p = peaks[-1]
                    p["vlo"], p["vhi"] = p["bin"], k
                    if int(v) > p["count"]:
                        p["count"], p["bin"] = int(v), k
                else:
                    peaks.append({"bin": k, "count": int(v), "vlo": k, "vhi": k})
            u += 1
            if not (t > 4 and len(peaks) < expected and lowering == 1):
                break
    if peaks:
        first = peaks[0]
        first["vlo"] = int(np.argmin(cnt[:first["vlo"]])) if first["vlo"] > 0 else 0
        for p, q in zip(peaks, peaks[1:]):
            v = p["bin"] + int(np.argmin(cnt[p["bin"]:q["vlo"] + 1]))
            p["vhi"], q["vlo"] = v, v + 1
        peaks[-1]["vhi"] = nb - 1
        for i, p in enumerate(peaks):
            hh = p["count"] // 2
            half, hlo = 0, p["bin"]
            k = p["bin"]
            while k >= p["vlo"] and cnt[k] >= hh:
                hlo, half, k = k, half + cnt[k], k - 1
            hhi = hlo
            hhi_level = level(hlo) + math.trunc(spacing)
            k = p["bin"] + 1
            while k < p["vhi"] and cnt[k] >= hh:
                hhi, hhi_level, half, k = k, level(k), half + cnt[k], k + 1
            p["half"] = (level(hlo), hhi_level, hlo, hhi, half)
            p["vlevels"] = (level(p["vlo"]), hi if i == len(peaks) - 1 else level(p["vhi"]))
        mids = [(lo, 0)]
        his = []
        for p, q in zip(peaks, peaks[1:]):
            m = (p["bin"] + q["bin"]) // 2
            his.append((level(m), m))
            mids.append((math.trunc(m * spacing + 1) + lo, m + 1))
        his.append((hi, nb - 1))
        for p, (mlo, mlob), (mhi, mhib) in zip(peaks, mids, his):
            hl = p["half"]
            out.append([p["bin"], level(p["bin"]), p["count"], hl[0], hl[1], hl[2], hl[3],
                        p["vlevels"][0], p["vlevels"][1], p["vlo"], p["vhi"], mlo, mhi, mlob, mhib,
                        hl[4], int(cnt[p["vlo"]:p["vhi"] + 1].sum()), int(cnt[mlob:mhib + 1].sum())])
    words = [nb, lo, hi, repr(spacing), len(out)]
    for row in out:
        words += row
    moving = np.convolve(cnt.astype(float), np.ones(s), "same") / np.convolve(np.ones(nb), np.ones(s), "same")
    found, _ = signal.find_peaks(moving, height=t + 1e-9)
    words += [len(found)] + list(found)
    if debug_dir:
        ok = 1
        try:
            raw = np.loadtxt(os.path.join(debug_dir, "histo.txt"), ndmin=2)
            smooth = np.loadtxt(os.path.join(debug_dir, "shisto.txt"), ndmin=2)
            ok = int(np.array_equal(raw, np.column_stack([np.arange(nb), cnt]))
                     and np.array_equal(smooth, np.column_stack([np.arange(nb), slope])))
        except OSError:
            ok = 0
        words.append(ok)
    print(" ".join(str(x) for x in words))


main()
