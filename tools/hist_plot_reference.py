#!/usr/bin/python3
"""Reference histograms for the histogram plot cells.

Writes tests/data/plots/hist_reference.txt: one line per array, "<case>.<field> v1 v2 ...".
Inputs ("in", "map" as rows of "w h v...", "prof0"/"prof1") and the expected bins ("x", "y"),
overlays ("ovl"), cumulative curves ("cum_x", "cum_y") and limits ("lim": x min, x max, y min,
y max) are computed with numpy/scipy:
  - counts with numpy.histogram over the edges each cell's rule implies;
  - the normal curve with scipy.stats.norm.pdf of the counts' mean and standard deviation (in bin
    numbers), scaled to the total count and rounded half up;
  - the map histogram by exact fractions: each whole value v covers [v, v + 1), shared between
    the bins it overlaps in proportion to the overlap, each bin's total rounded;
  - cumulative levels 0.1 .. 0.9 with numpy.interp on the cumulative fractions.
Run with /usr/bin/python3.
"""
import os
from fractions import Fraction

import numpy as np
from scipy.stats import norm

NODATA = 0x7FFFFFF8
out = []


def put(case, field, values):
    out.append("%s.%s %s" % (case, field, " ".join("%.9g" % v for v in values)))


def normal_curve(counts):
    k = np.arange(len(counts))
    total = counts.sum()
    mu = (k * counts).sum() / total
    sigma = np.sqrt((counts * (k - mu) ** 2).sum() / total)
    return np.floor(norm.pdf(k, mu, sigma) * total + 0.5)


def multi(case, values, bins, integer, flag_value=None):
    v = np.asarray(values, dtype=np.float64)
    usable = v if flag_value is None else v[v != flag_value]
    lo, hi = usable.min(), usable.max()
    top = hi + 1 if integer else hi
    counts, _ = np.histogram(usable, bins=bins, range=(lo, top))
    w = np.float32((hi - lo) / bins)
    x = lo + w / 2 + np.arange(bins) * w
    put(case, "in", values)
    put(case, "x", x)
    put(case, "y", counts)
    put(case, "lim", [lo - w / 2, hi + w / 2, 0, 1.05 * counts.max()])


def map_case(case, rng, w, h, lo, hi, requested):
    m = rng.integers(lo, hi + 1, size=(h, w)).astype(np.int64)
    m[0, 0], m[0, 1] = lo, hi
    holes = rng.random((h, w)) < 0.05
    holes[0, :2] = False
    m[holes] = NODATA
    valid = m[~holes]
    V, P = int(valid.min()), int(valid.max())
    A = P - V + 1
    n = requested
    if A < n:
        n = A
        if n > 15 and n % 2 == 0:
            n -= 1
    width = Fraction(A, n)
    shares = [Fraction(0)] * n
    values, counts_of = np.unique(valid, return_counts=True)
    for value, c in zip(values, counts_of):
        a, b = Fraction(int(value) - V), Fraction(int(value) - V + 1)
        for k in range(n):
            lo_k, hi_k = k * width, (k + 1) * width
            overlap = min(b, hi_k) - max(a, lo_k)
            if overlap > 0:
                shares[k] += overlap * int(c)
    counts = np.array([int(s + Fraction(1, 2)) for s in shares], dtype=np.float64)  # no ties: n odd
    H = A / n
    x = V + H / 2 + np.arange(n) * H
    curve = normal_curve(counts)
    frac = np.cumsum(counts) / counts.sum()
    pts = list(zip(x, frac))
    for L in np.arange(1, 10) / 10:
        mils = np.floor(1000 * frac)
        if np.floor(1000 * L) <= mils[0] or np.any(mils == np.floor(1000 * L)):
            continue
        pts.append((np.interp(L, frac, x), L))
    pts.sort(key=lambda p: (p[1], p[0]))
    put(case, "map", [w, h] + list(m.ravel()))
    put(case, "bins", [requested])
    put(case, "x", x)
    put(case, "y", counts)
    put(case, "ovl", curve)
    put(case, "cum_x", [p[0] for p in pts])
    put(case, "cum_y", [p[1] for p in pts])
    put(case, "lim", [V, P, 0, max(counts.max(), curve.max())])


def ary_case(case, values, bins):
    v = np.array([np.nan if a is None else a for a in values])
    ok = v[~np.isnan(v)]
    m, M = ok.min(), ok.max()
    if m == M:
        m, M = (m - 0.1 * abs(M), M + 0.1 * abs(M)) if M != 0 else (-0.1, 0.1)
    d = (M - m) / (bins - 1)
    counts, _ = np.histogram(ok, bins=bins, range=(m - d / 2, M + d / 2))
    u = (M - m) / bins
    x = m + u / 2 + np.arange(bins) * u
    put(case, "bins", [bins])
    put(case, "in", [np.inf if a is None else a for a in values])
    put(case, "x", x)
    put(case, "y", counts)
    top = counts.max()
    if np.count_nonzero(counts) > 1:  # a normal curve needs a spread
        curve = normal_curve(counts.astype(np.float64))
        put(case, "ovl", curve)
        top = max(top, curve.max())
    put(case, "lim", [m, M, 0, top])


def profile_case(case, rng, bins):
    profs = [rng.integers(-300, 900, size=120), rng.integers(0, 500, size=80)]
    profs[1][::7] = NODATA
    V, P = -310, 905  # the profile cell's overall range, wider than these two profiles
    r = P - V + 1
    d = r / (bins - 1)
    put(case, "range", [V, P, bins])
    largest = 0
    for i, p in enumerate(profs):
        ok = p[p < NODATA]
        counts, _ = np.histogram(ok, bins=bins, range=(V - d / 2, V + (bins - 0.5) * d))
        put(case, "prof%d" % i, p)
        put(case, "y%d" % i, counts)
        largest = max(largest, counts.max())
    put(case, "x", V + np.arange(bins) * r / bins)
    put(case, "lim", [V, P, 0, largest])


def main():
    rng = np.random.default_rng(77)
    multi("int8_0to9", list(range(10)), 50, True)
    u16 = list(rng.integers(100, 1000, size=300))
    for i in range(0, 300, 11):
        u16[i] = 65535
    multi("u16_flagged", u16, 37, True, flag_value=65535)
    multi("float_three", [0.0, 0.5, 1.0], 10, False)
    multi("float_normal", list(rng.normal(2.0, 0.7, 400).astype(np.float32)), 25, False)
    multi("double_normal", list(rng.normal(-40.0, 9.0, 500)), 30, False)
    map_case("map_narrow", rng, 64, 48, -17, 22, 63)  # 40 levels: 39 bins
    map_case("map_wide", rng, 50, 40, 1000, 1199, 63)  # 200 levels: 63 bins
    vals = list(rng.normal(5.0, 1.5, 150))
    for i in range(0, 150, 13):
        vals[i] = None
    ary_case("ary_normal", vals, 20)
    # One value: it sits in the middle of its widened range, on a bin edge for an even count.
    ary_case("ary_fives", [5.0] * 6, 21)
    ary_case("ary_zeros", [0.0] * 4, 21)
    profile_case("profiles", rng, 50)
    path = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "plots", "hist_reference.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
