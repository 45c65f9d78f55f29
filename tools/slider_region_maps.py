#!/usr/bin/python3
"""Synthetic sliders of each family with known geometry, and the region map each must give, worked
out from that geometry (rail edge columns, data rows, cut and taper rows; numpy line fits where an
edge is skewed). Writes tests/data/slider/slider_regions.txt in the form of slider_reference.txt:

  map NAME WIDTH HEIGHT     followed by HEIGHT rows of WIDTH values: integers, "x" for no data,
                            "V*N" for N equal values
  ref NAME KEY | v1 v2 ...  the case's arguments or expected scalars

Each case NAME has its heights in map NAME and its expected codes in map NAME.codes (codes as
signed 16-bit numbers). Run from the repository root: /usr/bin/python3 tools/slider_region_maps.py
"""
import os

import numpy as np

from slider_fixture_text import map_lines

NO_DATA = 0x7FFFFFF8
OUTLINE = 0x8000
out = []


def put_map(name, z):
    out.extend(map_lines(name, z))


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


# Twist thirds: the first (side 0) or last (side 1) third of the rows between the trailing cut and
# the taper, strictly between the rail's edges.
def twist_thirds(h, w, a, b, T, taper, side):
    C, D = (T, (taper + 2 * T + 2) // 3) if side == 0 else ((T + 2 * taper + 2) // 3, taper)
    r, c = np.mgrid[0:h, 0:w]
    return (a < c) & (c < b) & (C < r) & (r < D)


# Twist circle: in the square of the rail's width from the trailing cut (side 0) or up to the taper
# (side 1), the points closer to the mean point strictly inside it than half the inset box's side.
def twist_circle(h, w, a, b, T, taper, f, side):
    d = b - a
    s = d - 2 * int(d * f + 0.5)
    q = s * s // 4
    C, D = (T, T + d) if side == 0 else (taper - d, taper)
    r, c = np.mgrid[0:h, 0:w]
    inside = (a < c) & (c < b) & (C < r) & (r < D)
    n = int(inside.sum())
    cr, cc = (int(r[inside].sum()) + n // 2) // n, (int(c[inside].sum()) + n // 2) // n
    return inside & ((r - cr) ** 2 + (c - cc) ** 2 < q)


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

# The boxes shown: their outline points (each visited column's limit rows and each visited row's
# limit columns, where they lie on the box) get 0x8000 and lose their data.
def box_outline(h, w, a, b, T, taper, f, side):
    d = b - a
    i = int(d * f + 0.5)
    e = d - 2 * i
    A, B = a + i, b - i
    C, D = (T + i, T + d - i) if side == 0 else (taper - i - e, taper - i)
    r0, r1 = min(max(C, 0), h - 1), min(max(D, 0), h - 1)
    c0, c1 = min(max(A, 0), w - 1), min(max(B, 0), w - 1)
    line = np.zeros((h, w), bool)
    for c in range(c0, c1 + 1):
        for r in (C, D):
            if 0 <= r < h and A <= c <= B:
                line[r, c] = True
    for r in range(r0, r1 + 1):
        for c in (A, B):
            if 0 <= c < w and C <= r <= D:
                line[r, c] = True
    return line


twist_shown = twist.copy()
shown_data = rail_map(H, W, R0, R1, TWO)
for (a, b), side in (((6, 19), 0), ((40, 55), 0), ((6, 19), 1), ((40, 55), 1)):
    line = box_outline(H, W, a, b, T, P, 0.2, side)
    twist_shown[line] |= OUTLINE
    shown_data[line] = NO_DATA
# The fixed cut's line (row 34) is no data in the returned data too.
shown_data[P, :] = NO_DATA
put_ref("two_boxes_shown", "args", [0, 5, 3, 0, 2, 30, 1, 1])
put_map("two_boxes_shown", rail_map(H, W, R0, R1, TWO))
put_map("two_boxes_shown.codes", signed16(rail_codes(H, W, [6, 19, 40, 55], T, P, twist=twist_shown)))
put_map("two_boxes_shown.data", shown_data)

# Thirds and circles (inset 0.2) on the same cut.
for name, mode, area in (("two_thirds", 3, lambda a, b, side: twist_thirds(H, W, a, b, T, P, side)),
                         ("two_circles", 2, lambda a, b, side: twist_circle(H, W, a, b, T, P, 0.2, side))):
    twist = np.zeros((H, W), np.int64)
    twist[area(6, 19, 0)] |= 512
    twist[area(40, 55, 0)] |= 512
    twist[area(6, 19, 1)] |= 512
    twist[area(40, 55, 1)] |= 1024
    put_ref(name, "args", [0, 5, 3, 0, 2, 30, mode])
    put_map(name, rail_map(H, W, R0, R1, TWO))
    put_map(name + ".codes", signed16(rail_codes(H, W, [6, 19, 40, 55], T, P, twist=twist)))

# Thirds with the fixed cut a row nearer: rows from the cut to the taper no longer a multiple of
# three apart, so the thirds' rounding shows.
P29 = R0 + 29
twist = np.zeros((H, W), np.int64)
twist[twist_thirds(H, W, 6, 19, T, P29, 0)] |= 512
twist[twist_thirds(H, W, 40, 55, T, P29, 0)] |= 512
twist[twist_thirds(H, W, 6, 19, T, P29, 1)] |= 512
twist[twist_thirds(H, W, 40, 55, T, P29, 1)] |= 1024
put_ref("two_thirds_29", "args", [0, 5, 3, 0, 2, 29, 3])
put_map("two_thirds_29", rail_map(H, W, R0, R1, TWO))
put_map("two_thirds_29.codes", signed16(rail_codes(H, W, [6, 19, 40, 55], T, P29, twist=twist)))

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

# "TPC 2": the same kind of slider with rails over most of it (columns 6..43 and 52..89 of 2..93), so
# that the rails' level is the main peak of the height histogram; the band-clipped copy holds the
# rails alone, whose data ends are the edges.
z = np.full((H, WT), NO_DATA, np.int64)
z[R0:R1 + 1, 2:WT - 2] = ripple[2:WT - 2]
for a, b in ((6, 43), (52, 89)):
    z[R0:R1 + 1, a:b + 1] += 2000
put_ref("tpc2", "args", [5, 5, 0, 1, 0, 0, 0])
put_map("tpc2", z)
put_map("tpc2.codes", signed16(rail_codes(H, WT, [6, 43, 52, 89], R0 + 5 - 1, R1 + 1)))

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

# --- Generic-rail sliders -------------------------------------------------------------------------
# 60 x 50, rails over rows 0..43 with no data between them, a leading band of rows 44..49 across the
# whole width; pole-tip cut 5 on the flat top edge: the cut line is row 4 and the lopoff band, as
# high as that row, rows 0..3. Removing the rows up to a flat cut line keeps the line's own row (the
# band of a cut along an edge lies between its end values), so the rails start at row 4. Fixed cut
# 40 rows from there (46 rows less twice the cut thickness 3 leave it whole): row 44 is the cut line,
# rows 45..49 the taper and 4..43 the rails. Rail windows: halves or thirds of the 60 columns (the right one taking the odd columns), or
# the rail width at each end ("Defined").
GH, GW = 50, 60


def generic_map(rails, cavity=None):
    z = np.full((GH, GW), NO_DATA, np.int64)
    base = rough(GH, GW)
    for a, b in rails:
        z[0:44, a:b + 1] = base[0:44, a:b + 1]
    z[44:50, :] = base[44:50, :] - 1000
    if cavity is not None:
        (r0, r1), (c0, c1), full = cavity
        z[0:44, c0:c1 + 1] = base[0:44, c0:c1 + 1] if full else NO_DATA
        z[r0:r1 + 1, c0:c1 + 1] = -3000
    return z


def windows(n, rail=None):
    if rail is not None:
        return [(0, rail), (rail, GW - rail), (GW - rail, GW)]
    return [(0, GW // n), (GW // n, 2 * (GW // n)), (GW - (GW + n - 1) // n, GW)] if n == 3 else \
        [(0, GW // 2), None, (GW - (GW + 1) // 2, GW)]


def generic_codes(z, n, rail=None, rows_abs=(4, 43), cavity=None, twist=None, measured=None):
    # have: the work copy's data, which has lost the measured cavity (rows, columns) if any.
    codes = np.zeros((GH, GW), np.int64)
    have = z != NO_DATA
    if measured is not None:
        (r0, r1), (c0, c1) = measured
        have[r0:r1 + 1, c0:c1 + 1] = False
    lop = [66, 72, 80]
    abs_ = [130, 136, 144]
    tap = [258, 264, 272]
    for k, wnd in enumerate(windows(n, rail)):
        if wnd is None:
            continue
        c0, c1 = wnd
        for r in range(0, 4):
            for c in range(c0, c1):
                if have[r, c]:
                    codes[r, c] = lop[k]
        for r in range(45, 50):
            for c in range(c0, c1):
                codes[r, c] = tap[k]
    if cavity is not None:
        (r0, r1), (c0, c1) = cavity
        codes[r0:r1 + 1, c0:c1 + 1] = 2048
    for k, wnd in enumerate(windows(n, rail)):
        if wnd is None:
            continue
        c0, c1 = wnd
        for r in range(rows_abs[0], rows_abs[1] + 1):
            for c in range(c0, c1):
                if have[r, c] and codes[r, c] != 2048:
                    codes[r, c] = abs_[k]
    if twist is not None:
        T, third = twist
        A, B, D = T + third, T + 2 * third, T + 3 * third
        for r in range(GH):
            for c in range(GW):
                if have[r, c]:
                    codes[r, c] |= 512 if T < r < A else 1024 if B < r < D else 0
    return signed16(codes)


TWO_G = [(0, 17), (42, 59)]
THREE_G = [(0, 11), (24, 35), (48, 59)]
# args: type, cut, taper cut, align, taper mode, taper location, hogout, twist, three, rail width
z = generic_map(TWO_G)
put_ref("generic2", "args", [6, 5, 3, 0, 2, 40, 0, 0, 0, 0])
put_map("generic2", z)
put_map("generic2.codes", generic_codes(z, 2))
# "Thirds" twist: the left ABS is 40 rows long, so thirds of 13 rows from the cut line (row 4):
# 512 in rows 5..16, 1024 in rows 31..42, on the points with data.
put_ref("generic2_thirds", "args", [6, 5, 3, 0, 2, 40, 0, 3, 0, 0])
put_map("generic2_thirds", z)
put_map("generic2_thirds.codes", generic_codes(z, 2, twist=(4, 13)))
z = generic_map(THREE_G)
for name, t, rail, align in (("generic3", 7, None, 0), ("split3", 11, None, 0), ("bisect3", 10, None, 2),
                              ("defined3", 15, 14, 0)):
    put_ref(name, "args", [t, 5, 3, align, 2, 40, 0, 0, 1, rail or 0])
    put_map(name, z)
    put_map(name + ".codes", generic_codes(z, 3, rail))
# "Two Rails (Bisect)" with a measured cavity of -3000 in rows 2..39 of the middle 24 columns (rows
# 0..1 and 40..43 there at the rails' height): the cavity leaves the rails' rows before the taper
# location, and three trims from the outside leave rows 5..36 and columns 21..38 as 2048. The band
# of rows 40..43 across the middle is rail data, halved like the rest.
z = generic_map(TWO_G, cavity=((2, 39), (18, 41), True))
put_ref("bisect2_cavity", "args", [9, 5, 3, 0, 2, 40, 24, 0, 0, 0])
put_map("bisect2_cavity", z)
put_map("bisect2_cavity.codes", generic_codes(z, 2, cavity=((5, 36), (21, 38)), measured=((2, 39), (18, 41))))

# --- AAB and proximity sliders --------------------------------------------------------------------
# 60 x 80: pads over columns 0..19 and 40..59 with a smooth ripple of +-2000 counts and +-200 of
# noise, a cavity 30000 counts deep in columns 20..39 and rows 6..59 (the middle band of rows 60..69
# at the pads' level: the cross bar), and a taper dropping 3000 counts a row from row 70 on.
# "AAB 1 (Wide)", Auto Cut 3, pole-tip cut 5, hogout 20, the 3 x 3 filter and the slope band:
#   lopoff rows 0..3 halved (66, 80); row 4, the flat cut line's own row, is the pads' first row;
#   the cavity trimmed by 4 from outside: rows 10..55, columns 24..35 (2048);
#   the taper line is the last row before the drop (69): the pads keep rows 4..68, the taper map
#   rows 71..79 (70 is cut with it), halved (258, 272), without the hogout band in the last third
#   of the rows (52..77);
#   the cross bar: the pads' data in the hogout band of their last third, rows 60..68 (260);
#   the ABS: every point of the pads' data (rows 4..68 less the cavity and the cross bar) with data
#   on all four sides (the 3-point slope needs both neighbours along rows and columns), in the left
#   or right half (130, 144).
AH, AW = 80, 60
rng = np.random.default_rng(20261219)
rr, cc = np.mgrid[0:AH, 0:AW]
pads = np.round(1000 * np.sin(rr / 6.0) + 1000 * np.cos(cc / 5.0)).astype(np.int64) + rng.integers(-200, 201, (AH, AW))
z = pads.copy()
z[6:60, 20:40] = -30000
z[70:, :] = -3000 * (rr[70:, :] - 69) + pads[70:, :]
codes = np.zeros((AH, AW), np.int64)
codes[0:4, 0:30] = 66
codes[0:4, 30:60] = 80
codes[10:56, 24:36] = 2048
codes[71:80, 0:30] = 258
codes[71:80, 30:60] = 272
codes[71:78, 20:40] = 0
codes[60:69, 20:40] = 260
left = np.zeros((AH, AW), bool)
left[4:69, :] = True
left[6:60, 20:40] = False
left[60:69, 20:40] = False
inner = left.copy()
inner[1:-1, 1:-1] = left[1:-1, 1:-1] & left[:-2, 1:-1] & left[2:, 1:-1] & left[1:-1, :-2] & left[1:-1, 2:]
inner[[0, -1], :] = False
inner[:, [0, -1]] = False
# The slope at a window's edge column has no neighbour beyond it in the window's copy.
halves = np.zeros((AH, AW), bool)
halves[:, 1:29] = True
halves[:, 31:59] = True
codes[inner & halves & (cc < 30)] = 130
codes[inner & halves & (cc >= 30)] = 144
# args: type, cut, taper cut, taper mode, taper location, proximity length, hogout, filter,
# proximity filter, mode g, overlap, trim passes, minimum ABS area
put_ref("aab1_wide", "args", [12, 5, 3, 1, 0, 0, 20, 1, 1, 0, 0, 0, 0])
put_map("aab1_wide", z)
put_map("aab1_wide.codes", signed16(codes))
# "AAB 1" on the same slider, unfiltered, with the acceleration band: the same codes, but a pad point
# outside the band keeps none (ref "band").
put_ref("aab1", "args", [3, 5, 3, 1, 0, 0, 20, 0, 0, 0, 0, 0, 0])
put_ref("aab1", "band", [1])



def inner_of(have):
    """The points of `have` whose four neighbours are in it (none on the map's border)."""
    inner = np.zeros_like(have)
    inner[1:-1, 1:-1] = have[1:-1, 1:-1] & have[:-2, 1:-1] & have[2:, 1:-1] & have[1:-1, :-2] & have[1:-1, 2:]
    return inner


# "Proximity": pads over columns 0..19 and 40..59 and a centre pad over columns 20..39 in rows 0..19,
# the cavity in columns 20..39 and rows 20..69, pad level across rows 70..79; the pads' ripple and
# noise. Proximity length 20, no taper, pole-tip cut 5, hogout 20, the 3 x 3 filter and the slope band:
#   the cavity trimmed by 4: rows 24..65, columns 24..35 (2048);
#   the centre lopoff: the region in the middle third of the band rows 0..3, columns 20..39 (72);
#   the ABS windows start below the proximity rows (row 20): the inner points of the pads' data
#   (rows 4..79 less the cavity) in each window (130, 144), those whose slope lies in the band of
#   the slope histogram's main peak (ref "band": the test lets a pad point miss its code);
#   the centre ABS: the middle 3/5 of the columns (12..47) down to the ABS's first row (21): the pads'
#   data there in one region, written whole (136).
pads = np.round(1000 * np.sin(rr / 6.0) + 1000 * np.cos(cc / 5.0)).astype(np.int64) + rng.integers(-200, 201, (AH, AW))
z = pads.copy()
z[20:70, 20:40] = -30000
have = np.ones((AH, AW), bool)
have[0:4, :] = False
have[20:70, 20:40] = False
codes = np.zeros((AH, AW), np.int64)
codes[0:4, 20:40] = 72
codes[24:66, 24:36] = 2048
for c0, c1, code in ((0, 30, 130), (30, 60, 144)):
    window = np.zeros((AH, AW), bool)
    window[20:, c0:c1] = True
    codes[inner_of(have & window)] = code
centre = np.zeros((AH, AW), bool)
centre[0:21, 12:48] = True
codes[have & centre] = 136
put_ref("proximity", "args", [8, 5, 3, 0, 0, 20, 20, 1, 1, 0, 0, 0, 0])
put_ref("proximity", "band", [1])
put_map("proximity", z)
put_map("proximity.codes", signed16(codes))

# --- AAB 2 -----------------------------------------------------------------------------------------
# 60 x 80, the ABS at 0 with +-20 of roughness, a cavity of -3000 in columns 20..39 and rows 10..59,
# a taper step of -800 over the last 20 rows; pole-tip cut 5, hogout 20:
#   the cavity loses the rows up to its cut line (row 14, which a flat line keeps) and three layers
#   from outside: rows 17..56, columns 23..36 (2048);
#   the taper step: the low points of the last quarter (rows 60..79) less three layers from outside
#   its window: rows 63..76, columns 3..56 (264);
#   lopoff rows 0..3 halved (66, 80); the pads rows 4..59 left and right of the 20 hogout columns
#   in the middle (130 on columns 0..19, 144 on 40..59).
z = rough(AH, AW)
z[10:60, 20:40] += -3000
z[60:, :] += -800
codes = np.zeros((AH, AW), np.int64)
codes[0:4, 0:30] = 66
codes[0:4, 30:60] = 80
codes[4:60, 0:20] = 130
codes[4:60, 40:60] = 144
codes[17:57, 23:37] = 2048
codes[63:77, 3:57] = 264
put_ref("aab2", "args", [5, 20])  # pole-tip cut, hogout
put_map("aab2", z)
put_map("aab2.codes", signed16(codes))

path = os.path.join("tests", "data", "slider", "slider_regions.txt")
with open(path, "w") as f:
    f.write("\n".join(out) + "\n")
