#!/usr/bin/python3
"""A raised band between two walls whose top sample lies just below the band, on rows of different
roughness, and the wall slopes numpy finds for each row by the wall-angle analysis's steps.

Each row's line over the raised band sets how far below the band a value may lie and still count
as the band's edge (the truncated rms of the line's residuals): on the rough rows the walls' top
samples (24 and 30 counts down) are the edge, on the smooth rows the band's last point is, and the
wall profile, the parabola through it and the slope follow from that edge. Some rows' rms
truncates to exactly the top sample's depth, others to one count less with a fraction above a
half.

  wall_edge_reference.py map          prints "W H DEPTH" and the map's H rows of W integers
  wall_edge_reference.py expect FILE  reads the map as the analysis levelled it by its plane of the
                                      dominant height (W H, then the rows) and prints the ABS width,
                                      then one line per row: the row's truncated rms and the left
                                      and the right wall slope (counts per pixel)
"""
import sys

import numpy as np

W, H, DEPTH = 120, 32, 4000
D = -DEPTH
S = 1  # scale: a 9-point slope window, bounds 2 from the wall lines, the band inset by 4
# The amplitude of each row's +-1 pattern over columns 40-79; the truncated rms of the row's line
# (0.823 of it) is 8, 20, 23 (.88), 24, 27, 29 (.64), 30 and 36, against the walls' top samples at
# 24 (left) and 30 (right) down.
AMPLITUDES = [10, 25, 29, 30, 33, 36, 37, 44]


def design():
    z = np.zeros((H, W), dtype=np.int64)
    c = np.arange(W)
    profile = np.zeros(W, dtype=np.int64)
    profile[:20] = -6000
    profile[20:29] = -6000 + 747 * (c[20:29] - 20)  # up to -24 at column 28
    profile[90:99] = -30 - 700 * (c[90:99] - 90)  # down from -30 at column 90
    profile[99:] = -5630
    # A +-1 pattern of no sum and no first moment in blocks of four: the band's line stays level.
    pattern = np.zeros(W, dtype=np.int64)
    pattern[40:80] = np.tile([1, -1, -1, 1], 10)
    for r in range(H):
        a = AMPLITUDES[r % len(AMPLITUDES)]
        # Rows of their own height and tilt, which each row's line takes out.
        z[r] = profile + a * pattern * (1 if r % 3 else -1) + (r * 37) % 211 - 100 + (r % 5 - 2) * c
    return z


def row_slopes(z):
    """|trunc(k * sum i z(c + i))|, k = 2 / sum j^2, over 9 points; nan where the window leaves
    the row."""
    h = 4 * S
    k = 2.0 / sum(j * j for j in range(1, h + 1))
    out = np.full(z.shape, np.nan)
    for c in range(h, z.shape[1] - h):
        out[:, c] = np.abs(np.trunc(k * (z[:, c - h:c + h + 1] @ np.arange(-h, h + 1))))
    return out


def wall_line(slopes, c0):
    w = slopes.shape[1]
    lo, hi = max(c0 - 8 * S, 0), min(c0 + 8 * S, w - 1)
    edges = [lo + int(np.argmax(row[lo:hi + 1])) for row in slopes]  # the first of equal largest
    b, a = np.polyfit(np.arange(len(edges)), edges, 1)
    return np.array([int(np.floor(a + b * r + 0.5)) for r in range(len(edges))])


def round_half_away(v):
    return np.sign(v) * np.floor(np.abs(v) + 0.5)


def crossings(prof):
    x = np.arange(len(prof))
    coef = np.polyfit(x, prof.astype(float), 2)
    f = round_half_away(np.polyval(coef, x))

    def last(level):
        for k in range(len(prof) - 1, -1, -1):
            if f[k] < level:
                continue
            if k == len(prof) - 1 or f[k] == f[k + 1]:
                return None
            return np.float32(k) + (np.float32(level) - np.float32(f[k])) / (np.float32(f[k + 1]) - np.float32(f[k]))
        return None

    q, p = last(D), last(0)
    if q is None or p is None or p == q:
        return None  # no slope
    return np.float32(abs(D)) / np.float32(q - p)


def wall_slope(row, bound, v, left, shift=0):
    """The slope through the wall from the band's edge: the first value at or above -v scanning
    from the wall side of the bound +-4; the walk starts one column further into the band. With
    a shift the edge is taken that many columns further into the wall (for the margin check)."""
    span = range(bound - 4 * S, bound + 4 * S + 1) if left else range(bound + 4 * S, bound - 4 * S - 1, -1)
    found = next(c for c in span if row[c] >= -v)
    step = -1 if left else 1
    found += step * shift
    c = found - step
    prof = []
    while True:
        prof.append(row[c])
        if row[c] <= D:
            break
        c += step
    prof.append(row[c + step])
    return crossings(np.array(prof, dtype=np.int64))


def expect(z):
    h, w = z.shape
    slopes = row_slopes(z)
    y = np.nansum(slopes, axis=0)
    c0 = int(np.argmax(y))
    e1 = wall_line(slopes, c0)
    y[max(c0 - 8 * S, 0):c0 + 8 * S + 1] = 0
    e2 = wall_line(slopes, int(np.argmax(y)))
    m = h // 2
    lb, rb = (e1 + 2 * S, e2 - 2 * S) if e1[m] < e2[m] else (e2 + 2 * S, e1 - 2 * S)
    print(np.mean(np.abs(rb - lb)))
    for r in range(h):
        lo, hi = lb[r] + 4 * S, rb[r] - 4 * S
        x = np.arange(lo, hi + 1)
        b, a = np.polyfit(x, z[r, lo:hi + 1].astype(float), 1)
        rms = np.sqrt(np.mean((z[r, lo:hi + 1] - (a + b * x)) ** 2))
        v = int(rms)
        # Clear of the last digits in which numpy and the analysis's running sums differ.
        assert 0.1 < rms - v < 0.9, (r, rms)
        row = round_half_away(z[r] - (a + b * np.arange(w))).astype(np.int64)
        out = [v]
        for left, bound in ((True, lb[r]), (False, rb[r])):
            slope = wall_slope(row, bound, v, left)
            assert slope is not None, (r, left)
            # The edge one column either way changes the slope by far more than the tolerance.
            for shift in (-1, 1):
                other = wall_slope(row, bound, v, left, shift)
                assert other is None or abs(other - slope) > 0.02 * slope, (r, left, shift, other, slope)
            out.append(repr(float(slope)))
        print(" ".join(str(v) for v in out))


if sys.argv[1] == "map":
    print(W, H, DEPTH)
    for row in design():
        print(" ".join(str(int(v)) for v in row))
else:
    with open(sys.argv[2]) as f:
        w, h = (int(v) for v in f.readline().split())
        expect(np.array([int(v) for v in f.read().split()], dtype=np.int64).reshape(h, w))
