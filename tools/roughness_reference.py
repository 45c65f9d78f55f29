#!/usr/bin/python3
"""Reference roughness figures for the roughness result cells, computed in numpy from the
ISO 4287 / ISO 25178-2 definitions, written with the maps and profiles they describe.

Run: /usr/bin/python3 tools/roughness_reference.py > tests/data/results/roughness_reference.txt

Lines:
  map W H v... (row order; X = no data)
  areal Ra RaMean Rq Rmax H Rsk Rku            (moments about zero, Ra also about the mean)
  profile N v...
  each Ra Rq Rsk Rku Rmax Rtm H RaZero RskZero RkuZero Rz R3z   (- for no value)
  iso Rpm Rvm Rz Rmax Pt R3z                   (five sampling lengths of the profile above)
  spacing S Sm                                 (its points at x = 0, 1, ..., y = 0)
  length N A E x0 y0 x1 y1 v...                (points evenly spaced from (x0, y0) to (x1, y1))
  lengths L Lo Lr                              (A metres per pixel, E metres per count)
  zmap W H v...                                (a map whose valid values sum to exactly 0)
  iso25178 Sa Sq Sz Ssk Sku
  directional SRzX SRzY SRz                    (after areal or rzmap: the five-point heights of
                                                the rows, the columns and the lines through the
                                                centre, as the library's rule gives them)
  rzmap W H v...                               (a map for the directional heights only)
  zprofile N v...                              (no holes, N a multiple of 5, summing to 0)
  iso4287 Ra Rq Rsk Rku Rpm Rvm Rz Rmax        (Rpm .. Rmax over five sampling lengths)
  sine N v...                                  (a clean sinusoid about 0)
  separate Rz R3z                              (five and three separate peaks and valleys)
tools/gwyddion_texture_reference.c computes the same figures of the zmap, zprofile and sine
lines with Gwyddion's library.
"""
import numpy as np

rng = np.random.default_rng(20261229)
NONE = "-"


def fmt(v):
    return NONE if v is None else repr(float(v))


def areal(z):
    v = z[~np.isnan(z)]
    lo, hi = np.quantile(v, [0.10, 0.95])
    r0 = np.sqrt(np.mean(v**2))
    return [np.mean(np.abs(v)), np.mean(np.abs(v - v.mean())), r0, v.max() - v.min(), hi - lo,
            np.mean(v**3) / r0**3, np.mean(v**4) / r0**4]


def profile(z):
    n = len(z)
    v = z[~np.isnan(z)]
    out = {}
    if n < 2 or len(v) == 0:
        return [None] * 12
    m = v.mean()
    d = v - m
    rq = np.sqrt(np.mean(d**2))
    r0 = np.sqrt(np.mean(v**2))
    ra = np.mean(np.abs(d))
    rsk = 0.0 if rq == 0 else np.mean(d**3) / rq**3
    rku = None if rq == 0 else np.mean(d**4) / rq**4
    rsk0 = 0.0 if r0 == 0 else np.mean(v**3) / r0**3
    rku0 = None if r0 == 0 else np.mean(v**4) / r0**4
    # Five sampling lengths of n // 5 points, the last taking the remainder.
    rtm = None
    if n > 10:
        k = n // 5
        pvs = []
        for i in range(5):
            seg = z[i * k:(i + 1) * k if i < 4 else n]
            seg = seg[~np.isnan(seg)]
            if len(seg) == 0:
                pvs = None
                break
            pvs.append(seg.max() - seg.min())
        rtm = None if pvs is None else np.mean(pvs)
    lo, hi = np.quantile(v, [0.10, 0.95])
    return [ra, rq, rsk, rku, v.max() - v.min(), rtm, hi - lo, np.mean(np.abs(v)), rsk0, rku0,
            separate_extremes(z, 5), separate_extremes(z, 3)]


def separate_extremes(z, n):
    """The library's rule: runs of valid points above (below) the mean truncated to an integer;
    the n highest run peaks and n lowest run valleys. Rz = (sum of peaks - sum of valleys) / 5,
    R3z = third peak - third valley; None without n runs on each side."""
    valid = ~np.isnan(z)
    t = np.trunc(z[valid].mean())
    out = []
    for above in (True, False):
        sel = valid & ((z > t) if above else (z < t))
        ext, cur = [], None
        for v, on in zip(z, sel):
            if on:
                cur = v if cur is None else (max(cur, v) if above else min(cur, v))
            elif cur is not None:
                ext.append(cur)
                cur = None
        if cur is not None:
            ext.append(cur)
        if len(ext) < n:
            return None
        ext = sorted(ext, reverse=above)[:n]
        out.append(ext)
    peaks, valleys = out
    return (sum(peaks) - sum(valleys)) / 5 if n == 5 else peaks[2] - valleys[2]


def five_point(z):
    """Five-point height of one line of a map, None without one (also for a line without data)."""
    return separate_extremes(z, 5) if (~np.isnan(z)).any() else None


def bresenham(x1, y1, x2, y2):
    """The pixels of the line from (x1, y1) to (x2, y2), max(|dx|, |dy|) + 1 of them, the diagonal
    step taken while the error term is not negative."""
    dx, dy = abs(x2 - x1), abs(y2 - y1)
    sx, sy = (1 if x2 >= x1 else -1), (1 if y2 >= y1 else -1)
    x_major = dx >= dy
    major, minor = (dx, dy) if x_major else (dy, dx)
    x, y, err, out = x1, y1, 2 * minor - major, []
    for _ in range(major + 1):
        out.append((x, y))
        if err >= 0:
            x, y, err = x + sx, y + sy, err + 2 * minor - 2 * major
        else:
            if x_major:
                x += sx
            else:
                y += sy
            err += 2 * minor
    return out


def directional(z):
    """SRzX and SRzY: the mean five-point height of the rows and of the columns that have one.
    SRz: of the lines joining mirrored border points through the centre (each column of the top
    edge to its mirror on the bottom edge, then each inner row of the left edge to its mirror on the
    right edge), the heights that are not 0, kept as single floats and sorted, the mean of the upper
    half (from index trunc(k / 2))."""
    h, w = z.shape
    rows = [r for r in (five_point(z[j, :]) for j in range(h)) if r is not None]
    cols = [r for r in (five_point(z[:, i]) for i in range(w)) if r is not None]
    x1, y1 = w - 1, h - 1
    ends = [(c, 0, x1 - c, y1) for c in range(w)] + [(0, r, x1, y1 - r) for r in range(1, y1)]
    radial = []
    for a, b, c, d in ends:
        rz = five_point(np.array([z[y, x] for x, y in bresenham(a, b, c, d)]))
        if rz is not None and np.float32(rz) != 0:
            radial.append(float(np.float32(rz)))
    radial.sort()
    return [np.mean(rows) if rows else None, np.mean(cols) if cols else None,
            np.mean(radial[len(radial) // 2:]) if radial else None]


def mean_spacing(z):
    """Sm: the mean distance between successive upward crossings of the mean line, each crossing
    at (x + f, y + f) of the point before it, f = (m - a) / (b - a); an upward search alternates
    with a downward one (a > m >= b), and a pair of two missing values breaks the chain and starts
    the upward search again at the pair after it. The points lie at x = index, y = 0."""
    n = len(z)
    valid = ~np.isnan(z)
    if n <= 2 or not valid.any():
        return None
    m = z[valid].mean()
    total, count, whole, prev, up = 0.0, 0, False, None, True
    for j in range(n - 1):
        a, b = z[j], z[j + 1]
        if np.isnan(a) and np.isnan(b):
            whole, up = False, True
        elif np.isnan(a) or np.isnan(b):
            continue
        elif up and a <= m < b:
            f = (m - a) / (b - a)
            point = (j + f, f)
            if whole:
                total += np.hypot(point[0] - prev[0], point[1] - prev[1])
                count += 1
            whole, prev, up = True, point, False
        elif not up and a > m >= b:
            up = True
    return total / count if count else None


def peak_spacing(z):
    """S: the mean distance between successive counted local peaks. A local valley (lower than its
    left neighbour, not above its right one) is searched for, then a local peak (higher than its
    left neighbour, not below its right one): it counts when it rises pv / 100 or more above that
    valley (single precision), and the valley search starts again; a peak below the valley also
    starts it again, any other keeps the valley. Three missing values in a row break the chain
    (and send a peak search back to the valley search). Distances in single precision."""
    n = len(z)
    valid = ~np.isnan(z)
    if n <= 2 or not valid.any():
        return None
    h = np.float32(np.float32(z[valid].max() - z[valid].min()) / np.float32(100))
    total, count, whole, prev, valley, looking_for_valley = 0.0, 0, False, None, None, True
    for i in range(1, n - 1):
        a, b, c = z[i - 1], z[i], z[i + 1]
        if np.isnan(a) and np.isnan(b) and np.isnan(c):
            whole, looking_for_valley = False, True
            continue
        if np.isnan(a) or np.isnan(b) or np.isnan(c):
            continue
        if looking_for_valley:
            if b < a and b <= c:
                valley, looking_for_valley = b, False
        elif b > a and b >= c:
            if np.float32(b - valley) >= h:
                if whole:
                    total += float(np.float32(abs(i - prev)))
                    count += 1
                whole, prev, looking_for_valley = True, i, True
            elif b < valley:
                looking_for_valley = True
    return total / count if count else None


def iso(z):
    """Five sampling lengths by point count, the first n mod 5 one point longer; a length
    without a valid point is left out. R3z is the mean of the lengths' third-peak-to-third-valley
    heights (the rule of separate_extremes), over the lengths that have one."""
    n = len(z)
    if n <= 10:
        return [None] * 6
    k, r = divmod(n, 5)
    peaks, valleys, r3 = [], [], []
    start = 0
    for i in range(5):
        m = k + (1 if i < r else 0)
        raw = z[start:start + m]
        start += m
        seg = raw[~np.isnan(raw)]
        if len(seg):
            peaks.append(seg.max())
            valleys.append(seg.min())
            h = separate_extremes(raw, 3)
            if h is not None:
                r3.append(h)
    pv = np.array(peaks) - np.array(valleys)
    return [np.mean(peaks), abs(np.mean(valleys)), pv.mean(), pv.max(), pv.max(), np.mean(r3) if r3 else None]


def lengths(z, a, e, x0, y0, x1, y1):
    n = len(z)
    step = np.hypot(x0 - x1, y0 - y1) * a / (n - 1)
    ok = ~np.isnan(z[1:]) & ~np.isnan(z[:-1])
    dz = (z[1:] - z[:-1])[ok] * e
    L = step * ok.sum()
    Lo = np.hypot(step, dz).sum()
    return [L, Lo, Lo / L if L else None]


def ints(values):
    return " ".join("X" if np.isnan(x) else str(int(x)) for x in values)


def main():
    maps = []
    z = rng.integers(-3000, 3000, size=(30, 40)).astype(float)
    z[rng.random(z.shape) < 0.05] = np.nan
    maps.append(z)
    z = (np.round(800 * np.sin(np.arange(40) / 3.0))[None, :] + rng.integers(0, 400, size=(25, 40)) + 1500).astype(float)
    z[rng.random(z.shape) < 0.05] = np.nan
    maps.append(z)
    z = rng.normal(0, 700, size=(17, 23)).round()
    z[3:6, 4:9] = np.nan
    maps.append(z)
    for z in maps:
        print("map", z.shape[1], z.shape[0], ints(z.ravel()))
        print("areal", " ".join(fmt(x) for x in areal(z)))
        print("directional", " ".join(fmt(x) for x in directional(z)))

    profiles = []
    p = rng.integers(-500, 500, size=53).astype(float)
    p[[4, 17, 18, 40]] = np.nan
    profiles.append(p)
    p = np.round(300 * np.sin(np.arange(100) / 4.0) + 200 + rng.integers(-20, 20, size=100)).astype(float)
    p[[0, 99]] = np.nan
    profiles.append(p)
    profiles.append(rng.integers(-50, 80, size=11).astype(float))
    profiles.append(rng.integers(10, 90, size=7).astype(float))
    profiles.append(np.full(20, 37.0))
    profiles.append(np.round(500 * np.sin(2 * np.pi * np.arange(120) / 20.0)))
    # A sampling length without a valid point: no Rtm, the rest computed.
    p = rng.integers(-100, 100, size=25).astype(float)
    p[10:15] = np.nan
    profiles.append(p)
    # Many separate peaks in every sampling length, and a gap.
    p = np.round(400 * np.sin(2 * np.pi * np.arange(143) / 7.0) + 60 * np.sin(2 * np.pi * np.arange(143) / 3.3))
    p[60:63] = np.nan
    profiles.append(p)
    for p in profiles:
        print("profile", len(p), ints(p))
        print("each", " ".join(fmt(x) for x in profile(p)))
        print("iso", " ".join(fmt(x) for x in iso(p)))
        print("spacing", fmt(peak_spacing(p)), fmt(mean_spacing(p)))

    for n, a, e, end in [(64, 1e-6, 1e-9, (63, 20)), (101, 2.5e-6, 3e-9, (0, 100)), (37, 1e-6, 1e-9, (36, 36))]:
        z = rng.integers(-2000, 2000, size=n).astype(float)
        z[rng.random(n) < 0.08] = np.nan
        print("length", n, repr(a), repr(e), 0, 0, end[0], end[1], ints(z))
        print("lengths", " ".join(fmt(x) for x in lengths(z, a, e, 0, 0, end[0], end[1])))

    # About the mean line: maps and profiles whose mean is exactly 0, so that the figures taken
    # about zero are those about the mean.
    for w, h, holes in [(32, 24, 0.05), (19, 13, 0.1)]:
        z = np.round(rng.normal(0, 900, size=(h, w)) + 300 * rng.random((h, w)) ** 3)
        z[rng.random(z.shape) < holes] = np.nan
        zero_sum(z)
        print("zmap", w, h, ints(z.ravel()))
        v = z[~np.isnan(z)]
        rq = np.sqrt(np.mean(v**2))
        print("iso25178", " ".join(fmt(x) for x in [np.mean(np.abs(v)), rq, v.max() - v.min(),
                                                     np.mean(v**3) / rq**3, np.mean(v**4) / rq**4]))
    for n in (100, 65):
        z = np.round(rng.normal(0, 400, size=n) + 150 * rng.random(n) ** 4)
        zero_sum(z)
        print("zprofile", n, ints(z))
        rq = np.sqrt(np.mean(z**2))
        segs = z.reshape(5, -1)
        peaks, valleys = segs.max(axis=1), segs.min(axis=1)
        print("iso4287", " ".join(fmt(x) for x in [np.mean(np.abs(z)), rq, np.mean(z**3) / rq**3, np.mean(z**4) / rq**4,
                                                    peaks.mean(), -valleys.mean(), (peaks - valleys).mean(),
                                                    (peaks - valleys).max()]))
    for n, period in ((120, 20), (150, 12)):
        z = np.round(1000 * np.sin(2 * np.pi * np.arange(n) / period))
        print("sine", n, ints(z))
        print("separate", fmt(separate_extremes(z, 5)), fmt(separate_extremes(z, 3)))

    # Rows of one height each: no row has a peak, the columns and the lines through the centre do.
    z = np.repeat(np.round(300 * np.sin(2 * np.pi * np.arange(30) / 5.0) + 7 * np.arange(30))[:, None], 12, axis=1)
    z[[3, 17], 5] = np.nan
    print("rzmap", 12, 30, ints(z.ravel()))
    print("directional", " ".join(fmt(x) for x in directional(z)))


def zero_sum(z):
    """Shifts the valid values by whole counts, one count more on the first few, to sum to 0."""
    valid = ~np.isnan(z)
    q, r = divmod(int(z[valid].sum()), int(valid.sum()))
    z[valid] -= q
    flat = z.reshape(-1)
    flat[np.flatnonzero(valid.reshape(-1))[:r]] -= 1
    assert z[valid].sum() == 0


main()
