#!/usr/bin/python3
"""Synthetic pole-tip, trim and wall maps of magnetic-head sliders with known geometry, and the
answers numpy and scipy give for them. Writes tests/data/slider/slider_reference.txt:

  map NAME WIDTH HEIGHT     followed by HEIGHT lines of WIDTH integers (2147483640: no data)
  ref NAME KEY | v1 v2 ...  one reference line; KEY says what the values are (see each section)

Run from the repository root: /usr/bin/python3 tools/slider_reference.py
"""
import os

import numpy as np

NO_DATA = 0x7FFFFFF8
rng = np.random.default_rng(20261218)
out = []


def put_map(name, z):
    h, w = z.shape
    out.append(f"map {name} {w} {h}")
    for row in z:
        out.append(" ".join(str(int(v)) for v in row))


def put_ref(name, key, values):
    out.append(f"ref {name} {key} | " + " ".join(repr(float(v)) if not isinstance(v, (int, np.integer)) else str(int(v))
                                           for v in values))


# --- Recession statistics -------------------------------------------------------------------
# Three recessed poles (recessions 15000, 9000 and 24000 counts below the surface, with a roughness of
# +-2000 counts) on a map with holes. 'stats X Y W H N': lowest, mean, median, highest, mean of the N
# lowest (N > 0) or |N| highest, N after limiting, and the bounding window (x, y, w, h) of those
# points in map coordinates; the map's window starts at (100, 200).
z = np.full((40, 60), NO_DATA, dtype=np.int64)
for (x0, x1, depth) in [(5, 17, 15000), (24, 36, 9000), (43, 55, 24000)]:
    z[8:32, x0:x1] = -depth + rng.integers(-2000, 2001, (24, x1 - x0))
holes = rng.random(z.shape) < 0.08
z[holes] = NO_DATA
put_map("poles", z)
for (x, y, w, h) in [(0, 0, 60, 40), (24, 8, 12, 24), (10, 5, 30, 20)]:
    sub = z[y:y + h, x:x + w]
    rr, cc = np.nonzero(sub < NO_DATA)
    vals = sub[rr, cc]
    order = np.argsort(vals, kind="stable")
    for n in (50, -37, 100000, -100000, 1, 7):
        k = min(abs(n), len(vals))
        pick = order[:k] if n > 0 else order[len(vals) - k:]
        # Ties at the cut make the chosen window depend on the sort; keep only cuts without them.
        sv = np.sort(vals)
        if 0 < k < len(vals):
            cut = (sv[k - 1], sv[k]) if n > 0 else (sv[len(vals) - k - 1], sv[len(vals) - k])
            tie = cut[0] == cut[1]
        else:
            tie = False
        win = [100 + x + cc[pick].min(), 200 + y + rr[pick].min(),
               cc[pick].max() - cc[pick].min() + 1, rr[pick].max() - rr[pick].min() + 1]
        if tie:
            win = [-1, -1, -1, -1]
        put_ref("poles", f"stats {x} {y} {w} {h} {n}",
                [float(vals.min()), float(vals.mean()), float(np.median(vals)), float(vals.max()),
                 float(vals[pick].mean()), int(np.sign(n) * k)] + [int(v) for v in win])

# --- The pole-tips map cell ------------------------------------------------------------------
# Three smooth poles 12 x 30 recessed by 1500, 900 and 2400 counts in a flat surface at 0, split
# by the masks of the three pole rectangles. 'cell3 TRIM1 PCT UPCT PCT2 UPCT2 NPTR': the points,
# then for all poles and for poles 1-3: Max PTR (lowest), Avg, Median, Min PTR (highest), PTR (%)
# and Upper PTR (%); then nPTR and the nPTR points used. Pole 1 is trimmed by TRIM1 layers.
POLES = [(10, 22, 1500), (34, 46, 900), (58, 70, 2400)]
yy, xx = np.mgrid[0:50, 0:80]
cell = np.zeros((50, 80), dtype=np.int64)
for (x0, x1, depth) in POLES:
    part = np.round(-depth + 40 * np.sin(xx / 3.0) + 3 * yy + 0.5 * xx).astype(np.int64)
    cell[10:40, x0:x1] = part[10:40, x0:x1]
put_map("ptr_cell", cell)


def mean_of(vals, k, low):
    sv = np.sort(vals)
    return sv[:k].mean() if low else sv[len(sv) - k:].mean()


for (trim1, pct, upct, pct2, upct2, nptr) in [(0, 100, 100, 100, 100, 50), (1, 25, 10, 40, 5, 100000),
                                              (2, 100, 100, 100, 100, 7)]:
    groups = []
    for i, (x0, x1, depth) in enumerate(POLES):
        t = trim1 if i == 0 else 0
        groups.append(cell[10 + t:40 - t, x0 + t:x1 - t].ravel())
    allv = np.concatenate(groups)
    vals = [allv.size]
    pcts = [(pct, upct), (100, 100), (pct2, upct2), (100, 100)]
    for g, (p, u) in zip([allv] + groups, pcts):
        n = int(g.size * p / 100 + 0.5)
        nu = int(g.size * u / 100 + 0.5)
        vals += [g.min(), g.mean(), float(np.median(g)), g.max(), mean_of(g, n, True), mean_of(g, nu, False)]
    k = min(nptr, allv.size)
    vals += [mean_of(allv, k, True), k]
    put_ref("ptr_cell", f"cell3 {trim1} {pct} {upct} {pct2} {upct2} {nptr}", vals)

# --- The reference map cell -------------------------------------------------------------------
# A tilted, curved test area with a hole; the cell takes the window (5, 5, 50, 30). Maps
# 'ptr_area_plane' and 'ptr_area_sphere': the window with the least-squares plane (1, x, y) or
# sphere (1, x, y, x^2 + y^2) of its valid points removed, rounded (no data stays no data).
yy, xx = np.mgrid[0:40, 0:60]
area = np.round(300 + 12 * xx - 7 * yy + 0.4 * (xx - 30) ** 2 + 0.3 * (yy - 20) ** 2).astype(np.int64)
area[18:22, 25:29] = NO_DATA
put_map("ptr_area", area)
win = area[5:35, 5:55]
ok = win < NO_DATA
wy, wx = np.mgrid[0:30, 0:50]
for name, cols in [("plane", [np.ones_like(wx), wx, wy]), ("sphere", [np.ones_like(wx), wx, wy, wx ** 2 + wy ** 2])]:
    a = np.stack([c[ok] for c in cols], axis=1).astype(float)
    coef, *_ = np.linalg.lstsq(a, win[ok].astype(float), rcond=None)
    surf = sum(c * k for c, k in zip(cols, coef))
    res = np.where(ok, np.round(win - surf), NO_DATA).astype(np.int64)
    put_map("ptr_area_" + name, res)

# --- Pole-tip levels -------------------------------------------------------------------------
# A pole region (rows 5-54 of a 40 x 60 map) whose rows dip twice: 800 counts deep about map row 22
# and 500 deep about row 42, on a ripple across the columns. 'levels CURVE': level 1, row 1,
# level 2, row 2 (rows within the region) of the truncated row means, or of the rows' mean
# five-point second derivative down the columns (scipy.signal.savgol_coeffs(5, 2, deriv=2),
# rounded half away from zero, the first and last two rows without value). Level 1 is the lowest
# mean in rows first + 2 .. stop - 1 (stop = first + (last - first + 2) // 2), level 2 the lowest
# in rows row1 + 4 .. last - 3; a run of equal lowest means ends at its last row.
from scipy.signal import savgol_coeffs

yy, xx = np.mgrid[0:60, 0:40]
lev = np.round(-800 * np.exp(-((yy - 22) / 6.0) ** 2) - 500 * np.exp(-((yy - 42) / 4.0) ** 2)
               + 30 * np.sin(xx / 4.0) + 0.5 * yy).astype(np.int64)
put_map("levels", lev)
region = lev[5:55].astype(float)


def lowest(means, lo, hi):
    seg = means[lo:hi + 1]
    k = lo + int(np.argmin(seg))
    while k + 1 <= hi and means[k + 1] == means[k]:
        k += 1
    return int(means[k]), k - 0


def round_half_away(v):
    return np.sign(v) * np.floor(np.abs(v) + 0.5)


coef = savgol_coeffs(5, 2, deriv=2)
assert np.allclose(coef * 7, [2, -1, -2, -1, 2])
for curve in (0, 1):
    if curve:
        d = np.full(region.shape, np.nan)
        for r in range(2, region.shape[0] - 2):
            d[r] = round_half_away(np.tensordot(coef[::-1], region[r - 2:r + 3], axes=1))
        src = d
    else:
        src = region
    ok_rows = [r for r in range(src.shape[0]) if not np.all(np.isnan(src[r]))]
    first, last = ok_rows[0], ok_rows[-1]
    means = np.array([np.trunc(np.nanmean(src[r])) if r in ok_rows else 2 ** 31 for r in range(src.shape[0])])
    stop = first + (last - first + 2) // 2
    l1, r1 = lowest(means, first + 2, stop - 1)
    l2, r2 = lowest(means, r1 + 4, last - 3)
    put_ref("levels", f"levels {curve}", [l1, r1, l2, r2])

# --- Row slopes and wall crossings ----------------------------------------------------------
# 'rowslope N': 4 x scipy.signal.savgol_filter(z, N, 1, deriv=1) of each row of the map
# 'rowslope' (no data where the window leaves the row), row after row.
from scipy.signal import savgol_filter

yy, xx = np.mgrid[0:6, 0:50]
rs = np.round(2000 * np.sin(xx / 7.0 + yy) + 35 * xx - 11 * yy * xx + rng.integers(-50, 51, xx.shape)).astype(np.int64)
put_map("rowslope", rs)
for n in (9, 17, 5):
    h = (n - 1) // 2
    vals = []
    for row in rs.astype(float):
        d = 4 * savgol_filter(row, n, 1, deriv=1)
        d[:h] = np.nan
        d[len(row) - h:] = np.nan
        vals += list(d)
    put_ref("rowslope", f"rowslope {n}", vals)

# 'crossings D N': a wall profile of N values falling from about 0 to below D; then numpy.polyfit's
# parabola through it (a, b, c of a x^2 + b x + c) and its last crossings of 0 and of D within the
# profile, from the roots of the fitted parabola.
for (depth, n, noise) in [(-600, 9, 15), (-1500, 14, 40), (-300, 7, 5)]:
    x = np.arange(n)
    prof = np.round(40 - (depth * -1.15) * (x / (n - 1)) ** 1.3 + rng.integers(-noise, noise + 1, n)).astype(np.int64)
    a, b, c = np.polyfit(x, prof.astype(float), 2)
    roots = []
    for lv in (0, depth):
        r = np.roots([a, b, c - lv])
        r = [v.real for v in r if abs(v.imag) < 1e-12 and -0.5 <= v.real <= n - 1]
        roots.append(max(r))
    put_ref("profile", f"crossings {depth} {n}", list(prof) + [a, b, c] + roots)

# --- Wall maps ------------------------------------------------------------------------------------
# A raised band (ABS) between straight walls that drop DROP counts over WALL pixels to recessed
# bands, on a tilted plane with +-200 counts of noise. 'walls SIDES': the geometry the analysis must
# give back: the ABS width between the wall lines less 2 x 2 pixels (scale 1), the band depth, the
# wall slope (counts per pixel) and the recessed bands' widths from the map's edge to the ABS
# bounds (left, right; -1 where there is no band).
def wall_map(name, sides, w=140, h=60, drop=8000, wall=10, left=30, right=100):
    yy, xx = np.mgrid[0:h, 0:w]
    z = np.zeros((h, w))
    if sides & 1:
        z += np.clip((left + wall - xx) / wall, 0, 1) * -drop
    if sides & 2:
        z += np.clip((xx - right) / wall, 0, 1) * -drop
    z = np.round(z + 374.2 * xx - 126.3 * yy + rng.uniform(-200, 200, z.shape)).astype(np.int64)
    put_map(name, z)
    lc, rc = left + wall / 2, right + wall / 2
    lb = lc + 2 if sides & 1 else 0
    rb = rc - 2 if sides & 2 else w - 1
    put_ref(name, f"walls {sides}", [rb - lb, drop, drop / wall, lb if sides & 1 else -1, (w - 1 - rb) if sides & 2 else -1])


wall_map("walls_both", 3)
wall_map("walls_left", 1, left=40)

# --- Trimmed pole tip ---------------------------------------------------------------------------
# 80 x 70 on a tilted plane with +-40 counts of noise (the mode plane of the etched part needs
# its noise below the steps' flanks): unetched glass at 0 around a trimmed
# rectangle (columns 20-59, rows 10-49) of etched glass at -1500 holding the unetched pole at -200
# (columns 34-45, rows 15-29) above the etched pole at -2500 (columns 34-45, rows 30-49); the last
# 10 rows are the ABS reference band at 0. 'trim': the rectangles (x, y, w, h) of the unetched pole,
# the etched pole and the trimmed area.
yy, xx = np.mgrid[0:70, 0:80]
t = np.zeros((70, 80))
t[10:50, 20:60] = -1500
t[15:30, 34:46] = -200
t[30:50, 34:46] = -2500
t = np.round(t + 37.3 * xx - 12.6 * yy + rng.uniform(-40, 40, t.shape)).astype(np.int64)
put_map("trim", t)
put_ref("trim", "trim rectangles", [34, 15, 12, 15, 34, 30, 12, 20, 20, 10, 40, 40])
# 'trimwall S': the map levelled by the least-squares plane of its last 10 rows (the ABS band), then
# over the poles' window (34, 15, 12, 35) the mean of atan(step / S) of the 10 largest steps to the
# right or lower neighbour (both inside the window), for a pixel of S counts.
band = t[60:70].astype(float)
by, bx = np.mgrid[60:70, 0:80]
A = np.column_stack([np.ones(band.size), bx.ravel(), by.ravel()])
cf = np.linalg.lstsq(A, band.ravel(), rcond=None)[0]
lev = t - np.round(cf[0] + cf[1] * xx + cf[2] * yy)
win = lev[15:50, 34:46]
step = np.maximum(np.abs(np.diff(win, axis=1))[:-1, :], np.abs(np.diff(win, axis=0))[:, :-1])
for s in (1000, 400):
    top = np.sort(step.ravel())[-10:]
    put_ref("trim", f"trimwall {s}", [float(np.mean(np.arctan(top / s)))])

# --- Cross slopes of two rails --------------------------------------------------------------------
# Rails whose rows rise across the rail by slopes that change along it, with holes; rows 5 and 17 of
# rail A hold only 8 of 20 points (below 75 % of the average width). 'mediandiff A B PIXEL': the
# angle atan2(median of the row slope differences over the rows both have, PIXEL), numpy's
# polyfit per row.
def rail(name, rows, cols, base, growth, sparse=()):
    yy, xx = np.mgrid[0:rows, 0:cols]
    z = np.round(700 + (base + growth * yy) * xx + rng.integers(-30, 31, (rows, cols))).astype(np.int64)
    z[rng.random(z.shape) < 0.04] = NO_DATA
    for r in sparse:
        z[r, 8:] = NO_DATA
    put_map(name, z)
    return z


def row_slopes(z):
    valid = z < NO_DATA
    least = np.floor(valid.sum(axis=1)[valid.any(axis=1)].mean() * 0.75 + 0.5)
    out = []
    for r in range(z.shape[0]):
        cols = np.nonzero(valid[r])[0]
        out.append(np.polyfit(cols, z[r, cols].astype(float), 1)[0] if len(cols) >= max(least, 2) else None)
    return out


rails = {"railA": rail("railA", 30, 20, 3.0, 0.11, sparse=(5, 17)), "railB": rail("railB", 26, 18, 1.0, 0.05),
         "railC": rail("railC", 25, 22, -2.0, 0.2)}
for a, b, pixel in [("railA", "railB", 250.0), ("railA", "railC", 40.0), ("railB", "railA", 250.0),
                    ("railB", "railB", 250.0)]:
    sa, sb = row_slopes(rails[a]), row_slopes(rails[b])
    d = [x - y for x, y in zip(sa, sb) if x is not None and y is not None]
    put_ref(a, f"mediandiff {a} {b} {pixel}", [float(np.arctan2(np.median(d), pixel)), len(d)])

# --- Ogive -----------------------------------------------------------------------------------------
# A cone z = 500 - 3 r about the window centre, rounded to integers, with a few holes. 'radial':
# numpy's quadratic least-squares fit of height against radius, c2, c1, c0.
yy, xx = np.mgrid[0:31, 0:41]
r = np.hypot(xx - 20.0, yy - 15.0)
cone = np.floor(500 - 3 * r + 0.5).astype(np.int64)
cone[rng.random(cone.shape) < 0.03] = NO_DATA
put_map("cone", cone)
ok = cone < NO_DATA
put_ref("cone", "radial fit", list(np.polyfit(r[ok], cone[ok].astype(float), 2)))

# --- Lopoff and trailing-edge distance ------------------------------------------------------------
# A three-rail slider 40 x 60 (rails in columns 0-11, 14-25, 28-39) whose ABS (rows 10-59) is the
# plane 1000 + 3x - 2y and whose lopoff bands (rows 0-9) lie 300, 250 and 200 below it with +-40
# of noise and 5 % holes; 'slider_regions' is its region map (66/72/80 lopoff, 130/136/144 ABS).
# 'lopoff LOCATION PERCENT': lopoff, angle, centre x, centre y (pixel 100; location 0 the centre
# rail, 1 both outer rails: then also the left and right lopoffs). 'tedist LOCATION START END':
# distance, angle (then left and right distances).
yy, xx = np.mgrid[0:60, 0:40]
plane = 1000 + 3 * xx - 2 * yy
codes = np.zeros((60, 40), dtype=np.int64)
z = np.full((60, 40), NO_DATA, dtype=np.int64)
for (x0, x1, bit, drop) in [(0, 12, 2, 300), (14, 26, 8, 250), (28, 40, 16, 200)]:
    codes[:10, x0:x1] = 64 | bit
    codes[10:, x0:x1] = 128 | bit
    z[10:, x0:x1] = plane[10:, x0:x1]
    z[:10, x0:x1] = plane[:10, x0:x1] - drop + rng.integers(-40, 41, (10, x1 - x0))
holes = (rng.random(z.shape) < 0.05) & (yy < 10)
z[holes] = NO_DATA
put_map("slider", z)
put_map("slider_regions", codes)
PIXEL = 100.0
angle = abs(np.arctan2(-2.0, PIXEL))


def low_mean(v, percent):
    sv = np.sort(v)
    level = sv[max(int(percent / 100 * len(sv)), 1) - 1]
    return v[v <= level].mean(), level


def lopoff_of(code, clip):
    rr, cc = np.nonzero((codes == code) & (z < NO_DATA))
    v = (z[rr, cc] - plane[rr, cc]).astype(float)
    if clip:
        A = np.column_stack([np.ones(len(rr)), cc, rr])
        fit = A @ np.linalg.lstsq(A, z[rr, cc].astype(float), rcond=None)[0]
        res = z[rr, cc] - np.floor(fit + 0.5)
        r = np.sqrt(np.mean(res ** 2))
        keep = (res <= int(2 * r)) & (res >= int(-2 * r))
        rr, cc, v = rr[keep], cc[keep], v[keep]
    m, level = low_mean(v, 10)
    return m, level, cc.mean(), rr.mean()


m, _, cx, cy = lopoff_of(72, True)
put_ref("slider", "lopoff 0 10", [m, angle, cx, cy])
ml, ll, _, _ = lopoff_of(66, False)
mr, lr, _, _ = lopoff_of(80, False)
put_ref("slider", "lopoff 1 10", [ml if ll < lr else mr, angle, ml, mr])


def vfill(s):
    out = s.copy()
    for r in range(1, s.shape[0] - 1):
        for c in range(1, s.shape[1] - 1):
            if s[r, c] == NO_DATA and s[r - 1, c] < NO_DATA and s[r + 1, c] < NO_DATA:
                out[r, c] = int(np.fix((s[r - 1, c] + s[r + 1, c]) / 2))
    return out


def band_distance(bits, start, end):
    s = vfill(np.where(np.isin(codes, bits), z, NO_DATA))
    rows = np.nonzero((s < NO_DATA).any(axis=1))[0]
    top = rows[0]
    band = s[top + start:top + start + end]
    d = band - plane[top + start:top + start + end]
    return d[band < NO_DATA].mean()


put_ref("slider", "tedist 5 3 10", [band_distance([136, 72], 3, 10), angle])
dl, dr = band_distance([130, 66], 3, 10), band_distance([144, 80], 3, 10)
put_ref("slider", "tedist 1 3 10", [min(dl, dr), -angle, dl, dr])

path = os.path.join("tests", "data", "slider", "slider_reference.txt")
with open(path, "w") as f:
    f.write("\n".join(out) + "\n")
