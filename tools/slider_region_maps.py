#!/usr/bin/python3
"""Synthetic sliders of each family with known geometry, and the region map each must give, worked
out from that geometry (rail edge columns, data rows, cut and taper rows; numpy line fits where an
edge is skewed). Writes tests/data/slider/slider_regions.txt in the form of slider_reference.txt:

  map NAME WIDTH HEIGHT     followed by HEIGHT lines of WIDTH integers (2147483640: no data)
  ref NAME KEY | v1 v2 ...  the case's arguments or expected scalars

Each case NAME has its heights in map NAME and its expected codes in map NAME.codes (codes as
signed 16-bit numbers). Run from the repository root: /usr/bin/python3 tools/slider_region_maps.py
"""
import os

import numpy as np

NO_DATA = 0x7FFFFFF8
OUTLINE = 0x8000
out = []


def put_map(name, z):
    h, w = z.shape
    out.append(f"map {name} {w} {h}")
    for row in z:
        out.append(" ".join(str(int(v)) for v in row))


def put_ref(name, key, values):
    out.append(f"ref {name} {key} | " + " ".join(repr(float(v)) if not isinstance(v, (int, np.integer)) else str(int(v))
                                           for v in values))


def rough(h, w, amp=20):
    r, c = np.mgrid[0:h, 0:w]
    return ((r * 37 + c * 91 + r * c) % (2 * amp + 1)) - amp


def signed16(codes):
    return np.where(codes >= 0x8000, codes - 0x10000, codes)


def round_half_away(v):
    return np.where(np.asarray(v) < 0, np.ceil(np.asarray(v) - 0.5), np.floor(np.asarray(v) + 0.5)).astype(np.int64)


# --- Rail sliders -------------------------------------------------------------------------------
# Rails of data on a map without data between and beside them, rows r0..r1 of the map. The codes:
# rows up to the trailing cut T = r0 + cut - 1 are lopoff (64), later rows ABS (128), rows past the
# taper row taper (256); the cut and taper rows themselves are exactly 0x8000 before the column
# bands are or'ed in: 1 up to E0, 2 up to E1, 4 up to M = (E1 + E2) // 2, 8 up to E2, 16 up to E3,
# 32 beyond, and the five columns get 0x8000. Three rails: E1 + 4 and E2 - 4 for the bands, and 4
# becomes 8 (the whole middle is the centre rail).
def rail_codes(h, w, E, T, taper, three=False, twist=None):
    codes = np.zeros((h, w), np.int64)
    if twist is not None:
        codes |= twist
    E = [np.full(h, e) if np.isscalar(e) else np.asarray(e) for e in E]
    M = (E[1] + E[2]) // 2
    rows = np.arange(h)[:, None]
    codes |= np.where(rows > taper, 256, np.where(rows > T, 128, 64))
    for c in range(w):
        for r in (taper, T):
            if 0 <= r < h:
                codes[r, c] = OUTLINE
    if three:
        E = [E[0], E[1] + 4, E[2] - 4, E[3]]
    cols = np.arange(w)[None, :]
    limits = [E[0][:, None], E[1][:, None], M[:, None], E[2][:, None], E[3][:, None]]
    band = np.ones((h, w), np.int64)
    for k, lim in enumerate(limits):
        band = np.where(cols > lim, 2 << k, band)
    codes |= band
    for r in range(h):
        for lim in limits:
            c = int(lim[r, 0])
            if 0 <= c < w:
                codes[r, c] |= OUTLINE
    if three:
        four = (codes & 4) != 0
        codes[four] = (codes[four] & ~4) | 8
    return codes


def rail_map(h, w, r0, r1, rails, level=1000, stray=None):
    z = np.full((h, w), NO_DATA, np.int64)
    base = level + rough(h, w)
    for a, b in rails:
        z[r0:r1 + 1, a:b + 1] = base[r0:r1 + 1, a:b + 1]
    if stray is not None:
        (s0, s1), (a, b) = stray
        z[s0:s1 + 1, a:b + 1] = base[s0:s1 + 1, a:b + 1]
    return z


# Twist boxes of one rail (edges a, b; inset f), trailing (side 0) or leading (side 1) side.
def twist_box(h, w, a, b, T, taper, f, side):
    d = b - a
    i = int(d * f + 0.5)
    e = d - 2 * i
    A, B = a + i, b - i
    C, D = (T + i, T + d - i) if side == 0 else (taper - i - e, taper - i)
    area = np.zeros((h, w), bool)
    for r in range(max(C, 0), min(D, h - 1) + 1):
        for c in range(max(A, 0), min(B, w - 1) + 1):
            area[r, c] = A < c < B and C < r < D
    return area


H, W = 48, 64
R0, R1 = 4, 43
TWO = [(6, 19), (40, 55)]
put_ref("two", "args", [0, 5, 0, 0, 0, 0, 0])  # type, cut, taper cut, tpc cut, taper mode, taper rows, twist
put_map("two", rail_map(H, W, R0, R1, TWO))
put_map("two.codes", signed16(rail_codes(H, W, [6, 19, 40, 55], R0 + 5 - 1, R1 + 1)))

# Fixed cut 30 rows from the first data row: the taper row is r0 + 30 on both rails.
put_ref("two_fixed", "args", [0, 5, 3, 0, 2, 30, 0])
put_map("two_fixed", rail_map(H, W, R0, R1, TWO))
put_map("two_fixed.codes", signed16(rail_codes(H, W, [6, 19, 40, 55], R0 + 5 - 1, R0 + 30)))

# Twist boxes with inset 0.2 on the fixed cut: trailing 512 on both rails, leading 512 on the left
# and 1024 on the right.
T, P = R0 + 5 - 1, R0 + 30
twist = np.zeros((H, W), np.int64)
twist[twist_box(H, W, 6, 19, T, P, 0.2, 0)] |= 512
twist[twist_box(H, W, 40, 55, T, P, 0.2, 0)] |= 512
twist[twist_box(H, W, 6, 19, T, P, 0.2, 1)] |= 512
twist[twist_box(H, W, 40, 55, T, P, 0.2, 1)] |= 1024
put_ref("two_boxes", "args", [0, 5, 3, 0, 2, 30, 1])
put_map("two_boxes", rail_map(H, W, R0, R1, TWO))
put_map("two_boxes.codes", signed16(rail_codes(H, W, [6, 19, 40, 55], T, P, twist=twist)))

# Three rails over columns 2..61 (thirds at 22 and 42), every run end an edge.
THREE = [(2, 11), (26, 37), (50, 61)]
put_ref("three", "args", [1, 5, 0, 0, 0, 0, 0])
put_map("three", rail_map(H, W, R0, R1, THREE))
three_codes = signed16(rail_codes(H, W, [2, 11, 50, 61], R0 + 5 - 1, R1 + 1, three=True))
put_map("three.codes", three_codes)
# The three-rail rule: a stray strip (columns 14..16, 16 of the 40 rows) in the left third adds two
# weaker bands, eight in all; the third keeps its two strongest (the left rail's) and the map is
# the clean slider's.
put_ref("three_stray", "args", [1, 5, 0, 0, 0, 0, 0])
put_map("three_stray", rail_map(H, W, R0, R1, THREE, stray=((10, 25), (14, 16))))
put_map("three_stray.codes", three_codes)

# "TPC 1": the whole slider measured, rails raised by 2000 counts, a ripple along the rows the same in
# every row; the steps are under a quarter of the edge values, so the 75 % level of the edge map lies
# in the ripple. The edges are the strongest columns of each step of the edge strength
# |2 z[c+2] - 2 z[c-2]| + |z[c+1] - z[c-1]| // 8 (the first on ties); cut thickness 3 takes the
# columns beside each edge line too.
WT = 96
TPC = [(10, 29), (60, 79)]
ripple = (np.arange(WT) ** 2 * 13 % 41) - 20
z = np.full((H, WT), NO_DATA, np.int64)
z[R0:R1 + 1, 2:WT - 2] = ripple[2:WT - 2]
for a, b in TPC:
    z[R0:R1 + 1, a:b + 1] += 2000
row = z[R0]
strength = np.zeros(WT, np.int64)
for c in range(2, WT - 2):
    v = 0
    if row[c - 2] != NO_DATA and row[c + 2] != NO_DATA:
        v = abs(2 * row[c + 2] - 2 * row[c - 2])
    if row[c - 1] != NO_DATA and row[c + 1] != NO_DATA:
        v += abs(row[c + 1] - row[c - 1])
    strength[c] = v // 8
steps = (10, 29 + 1, 60, 79 + 1)  # the first column after each step
tpc_edges = [int(np.argmax(np.where(abs(np.arange(WT) - e) <= 2, strength, -1))) for e in steps]
put_ref("tpc1", "args", [2, 5, 0, 3, 0, 0, 0])
put_ref("tpc1", "edges", tpc_edges)
put_map("tpc1", z)
put_map("tpc1.codes", signed16(rail_codes(H, WT, tpc_edges, R0 + 5 - 1, R1 + 1)))

# A skewed two-rail slider: every rail edge moves one column right every 8 rows. The skew is the
# mean of numpy line fits of the first and the last data column over the middle three fifths of the
# data rows; the tracked edges are numpy line fits of each edge column, rounded.
SH = [(r - R0) // 8 for r in range(H)]
z = np.full((H, W), NO_DATA, np.int64)
base = 1000 + rough(H, W)
edges = {k: [] for k in range(4)}
for r in range(R0, R1 + 1):
    for k, (a, b) in enumerate(TWO):
        z[r, a + SH[r]:b + SH[r] + 1] = base[r, a + SH[r]:b + SH[r] + 1]
n = R1 - R0 + 1
mid = np.arange(R0 + n // 5, R1 - n // 5 + 1)
s = np.polyfit(mid, [6 + SH[r] for r in mid], 1)[0]
# The rows are deskewed by round(r s - (H - 1) s / 2); a row whose edge then falls outside its edge
# band (the columns of the profile with samples in at least a tenth of the rows) gives no sample.
shift = round_half_away(np.arange(H) * s - (H - 1) * s / 2)
rows = np.arange(R0, R1 + 1)
counts = np.zeros(W, np.int64)
for col in (6, 19, 40, 55):
    for r in rows:
        counts[col + SH[r] - shift[r]] += 1
kept = counts >= round_half_away(0.1 * counts.max())
E = []
for col in (6, 19, 40, 55):
    j = np.array([col + SH[r] - shift[r] for r in rows])
    centre = np.bincount(j).argmax()
    lo, hi = centre, centre
    while lo - 1 >= 0 and kept[lo - 1]:
        lo -= 1
    while hi + 1 < W and kept[hi + 1]:
        hi += 1
    use = (j >= lo) & (j <= hi) & kept[j]
    p = np.polyfit(rows[use], [col + SH[r] for r in rows[use]], 1)
    E.append(round_half_away(np.polyval(p, np.arange(H))))
first_row_cols = [c for c in range(W) if z[R0, c] != NO_DATA]
g = -np.trunc(np.mean(first_row_cols))
k = np.arange(W)
Tline = round_half_away(R0 - (k + g) * s + 5 - 1)
last_row_cols = [c for c in range(W) if z[R1, c] != NO_DATA]
g1 = -np.trunc(np.mean(last_row_cols))
Lline = round_half_away(R1 - (k + g1) * s + 1)
codes = np.zeros((H, W), np.int64)
M = (E[1] + E[2]) // 2
for r in range(H):
    for c in range(W):
        codes[r, c] = 256 if r > Lline[c] else 128 if r > Tline[c] else 64
for c in range(W):
    for r in (Lline[c], Tline[c]):
        if 0 <= r < H:
            codes[r, c] = OUTLINE
for r in range(H):
    lim = [E[0][r], E[1][r], M[r], E[2][r], E[3][r]]
    for c in range(W):
        b = 1
        for j in range(4, -1, -1):
            if c > lim[j]:
                b = 2 << j
                break
        codes[r, c] |= b
    for c in lim:
        if 0 <= c < W:
            codes[r, c] |= OUTLINE
put_ref("two_skew", "args", [0, 5, 0, 0, 0, 0, 0])
put_ref("two_skew", "skew", [-s])
put_map("two_skew", z)
put_map("two_skew.codes", signed16(codes))

path = os.path.join("tests", "data", "slider", "slider_regions.txt")
with open(path, "w") as f:
    f.write("\n".join(out) + "\n")
