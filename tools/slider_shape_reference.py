#!/usr/bin/python3
"""Synthetic sliders for the pad, rail, TPC and composite recession cells of the ABS geometry
application, with their results worked out by numpy least squares (numpy.linalg.lstsq) and, for
the composite recession, numpy's levelling of the profile row. Writes
tests/data/slider/slider_shapes.txt in the form of slider_reference.txt:

  map NAME WIDTH HEIGHT     followed by HEIGHT rows of WIDTH values: integers, "x" for no data,
                            "V*N" for N equal values
  ref NAME KEY | v1 v2 ...  the case's arguments or expected values

Heights are phase counts of 1 nm, pixels 1 um. Fits are of the map's integer heights; world
orientation mirrors the rows (y up); a fit turned by the slider angle is the same polynomial
family fitted at the turned points (u, v) = (X cos a + Y sin a, -X sin a + Y cos a), so no
coefficient formula of the program is reused. Run from the repository root:
/usr/bin/python3 tools/slider_shape_reference.py
"""
import os

import numpy as np
from scipy import ndimage

from slider_fixture_text import map_lines

NO_DATA = 0x7FFFFFF8
R = 1e-6          # metres per pixel
P = R / 1e-9      # one pixel in phase counts
out = []


def put_map(name, z):
    out.extend(map_lines(name, z))


def put_ref(name, key, values):
    out.append(f"ref {name} {key} | " + " ".join(repr(float(v)) for v in values))


def noise(h, w, seed, amp=3):
    return np.random.default_rng(seed).integers(-amp, amp + 1, size=(h, w))


def points(z, valid, angle=None):
    """World coordinates (X, Y = -row) of the valid points and their heights, turned when asked."""
    rows, cols = np.nonzero(valid)
    X, Y = cols.astype(float), -rows.astype(float)
    if angle is not None:
        X, Y = X * np.cos(angle) + Y * np.sin(angle), -X * np.sin(angle) + Y * np.cos(angle)
    return X, Y, z[rows, cols].astype(float)


def fit(z, valid, kind, angle=None):
    """Coefficients by name of the least-squares plane, sphere or cylinder."""
    X, Y, v = points(z, valid, angle)
    X, Y = X - X.mean(), Y - Y.mean()
    terms = {"plane": [np.ones_like(X), X, Y],
             "sphere": [np.ones_like(X), X, Y, X * X + Y * Y],
             "cylinder": [np.ones_like(X), X, Y, X * Y, X * X, Y * Y]}[kind]
    c = np.linalg.lstsq(np.stack(terms, 1), v, rcond=None)[0]
    names = {"plane": ["c", "x", "y"], "sphere": ["c", "x", "y", "x2y2"],
             "cylinder": ["c", "x", "y", "xy", "x2", "y2"]}[kind]
    return dict(zip(names, c))


def window(valid):
    rows, cols = np.nonzero(valid)
    return cols.min(), rows.min(), cols.max() - cols.min() + 1, rows.max() - rows.min() + 1


def row_span_average(valid):
    spans = [np.nonzero(r)[0] for r in valid if r.any()]
    return np.mean([s[-1] - s[0] + 1 for s in spans])


def col_span_average(valid):
    return row_span_average(valid.T)


# --- Pad map ------------------------------------------------------------------------------------
# Left (130), right (144) and, on three-pad sliders, centre (136) pads on a common quadric with a
# plane of their own each.
def pad_slider(three):
    h, w = 60, 64
    y, x = np.mgrid[0:h, 0:w].astype(float)
    base = -0.8 * (x - 32) ** 2 - 0.5 * (y - 30) ** 2 + 0.3 * (x - 32) * (y - 30)
    codes = np.zeros((h, w), np.int64)
    z = np.full((h, w), NO_DATA, np.int64)
    pads = [(130, (4, 56), (6, 18), 2 * x + 1.5 * y + 100), (144, (6, 54), (46, 58), -1 * x + 0.5 * y - 50)]
    if three:
        pads.append((136, (10, 41), (27, 37), 0.7 * x - 2 * y + 30))
    rough = noise(h, w, 7 if three else 3)
    for code, (r0, r1), (c0, c1), plane in pads:
        codes[r0:r1, c0:c1] = code
        z[r0:r1, c0:c1] = np.round(base + plane + rough)[r0:r1, c0:c1]
    return z, codes


def pad_results(z, codes, three, slider_window, avg_length, angle, deskew):
    valid = z != NO_DATA
    turn = angle if deskew else None
    tilt = lambda c: np.arctan2(c, P)  # noqa: E731
    Wp, Lp = slider_window[2], slider_window[3]
    whole = fit(z, valid, "plane", turn)
    pads = [codes == 130, codes == 144, codes == 136]
    planes = [fit(z, m, "plane", turn) if m.any() else None for m in pads]
    lx, ly, rx, ry = tilt(planes[0]["x"]), tilt(planes[0]["y"]), tilt(planes[1]["x"]), tilt(planes[1]["y"])
    twist, cmb_avg = ly - ry, lx - rx
    # Camber from the cylinder as fitted, never turned.
    camber = -fit(z, valid, "cylinder")["x2"] * Wp * Wp / 4
    ux, uy, uw, uh = window(pads[0] | pads[1])
    third = uh // 3
    bands = []
    for k in range(3):
        m = np.zeros_like(valid)
        m[uy + k * third:uy + (k + 1) * third, ux:ux + uw] = True
        bands.append(-fit(z, valid & m, "cylinder")["x2"] * Wp * Wp / 4)
    cyl = fit(z, valid, "cylinder", turn)
    crown = -cyl["y2"] * Lp * Lp / 4
    if three:
        outer = pads[0] | pads[1]
        L2 = window(outer)[3]
        crown2 = -fit(z, outer, "cylinder", turn)["y2"] * L2 * L2 / 4
    else:
        crown2 = crown
    twist_ht = avg_length * R * np.sin(twist) / 1e-9
    twist_coef = -Lp * Wp * cyl["xy"]
    a = tilt(whole["x"])
    hL = row_span_average(pads[0]) * R * np.sin(abs(lx - a))
    hR = row_span_average(pads[1]) * R * np.sin(abs(rx - a))
    camber_ht = (hR if hR > hL else hL) / 1e-9 * (-1 if cmb_avg < 0 else 1)
    # Median of the row slopes of the two pads, rows matched within their windows.
    slopes = []
    for m in pads[:2]:
        x0, y0, ww, hh = window(m)
        s = []
        for r in range(y0, y0 + hh):
            cols = np.nonzero(m[r])[0]
            s.append(np.polyfit(cols, z[r, cols].astype(float), 1)[0])
        slopes.append(s)
    n = min(len(slopes[0]), len(slopes[1]))
    median = np.median(np.array(slopes[0][:n]) - np.array(slopes[1][:n]))
    centre = [tilt(planes[2]["x"]), tilt(planes[2]["y"])] if three else [0, 0]
    return [tilt(whole["x"]), tilt(whole["y"]), lx, ly, rx, ry, *centre, twist, cmb_avg, camber, *bands, crown,
            crown2, twist_ht, twist_coef, twist_coef / -4, camber_ht, np.arctan2(median, P)]


for name, three, slider_type in (("pad2", False, 0), ("pad3", True, 1)):
    z, codes = pad_slider(three)
    put_map(name, z)
    put_map(name + ".codes", codes)
    slider_window = (6, 4, 52, 52)
    avg_length, angle = 51.5, 0.05
    put_ref(name, "slider", [slider_type, *slider_window, avg_length, angle])
    for deskew in (0, 1):
        put_ref(name, f"deskew {deskew}", pad_results(z, codes, three, slider_window, avg_length, angle, deskew))

# --- Rail map -----------------------------------------------------------------------------------
# One rail of a slider map with a hole in it; the cell cuts it out under a window with a margin.
h, w = 72, 40
y, x = np.mgrid[0:h, 0:w].astype(float)
rail = np.full((h, w), NO_DATA, np.int64)
shape = -0.6 * (x - 17) ** 2 - 0.2 * (y - 35) ** 2 + 0.25 * (x - 17) * (y - 35) + 1.5 * x - 0.8 * y
rail[3:67, 5:31] = np.round(shape + noise(h, w, 11))[3:67, 5:31]
rail[30:32, 15:17] = NO_DATA
put_map("rail", rail)
rail_window = (3, 1, 32, 70)
put_ref("rail", "window", rail_window)
cut = np.zeros((h, w), bool)
cut[rail_window[1]:rail_window[1] + rail_window[3], rail_window[0]:rail_window[0] + rail_window[2]] = True


def trimmed(valid, passes, outside):
    four = ndimage.generate_binary_structure(2, 1)
    for _ in range(passes):
        if outside:
            labels, _n = ndimage.label(~valid, four)
            edge = np.unique(np.concatenate([labels[0], labels[-1], labels[:, 0], labels[:, -1]]))
            reached = np.isin(labels, edge[edge > 0])
        else:
            reached = ~valid
            border = np.zeros_like(valid)
            border[0], border[-1], border[:, 0], border[:, -1] = True, True, True, True
        near = ndimage.binary_dilation(reached, four) & valid
        valid = valid & ~near & (~border if not outside else True)
    return valid


def rail_case(case, trim, outside, removal, te, le, nominal, deskew, angle=0.04):
    sub = rail[rail_window[1]:rail_window[1] + rail_window[3], rail_window[0]:rail_window[0] + rail_window[2]]
    valid = trimmed(sub != NO_DATA, trim, outside)
    z = np.where(valid, sub, NO_DATA)
    wx, wy, ww, wh = window(valid)
    if trim < 1:
        wx, wy, ww, wh = 0, 0, rail_window[2], rail_window[3]
    turn = angle if deskew else None
    plane, sphere, cyl = fit(z, valid, "plane", turn), fit(z, valid, "sphere", turn), fit(z, valid, "cylinder", turn)
    third = wh // 3
    bands = []
    for k in range(3):
        m = np.zeros_like(valid)
        m[wy + k * third:wy + (k + 1) * third, wx:wx + ww] = True
        bands.append(fit(z, valid & m, "cylinder", turn)["x2"])
    # The restricted fit: rows of the valid data without te at the start and le at the end; never turned.
    tep, lep = int(np.floor(te + 0.5)), int(np.floor(le + 0.5))
    _x, dy, _w, dh = window(valid)
    keep = np.zeros_like(valid)
    keep[dy + tep:dy + dh - lep] = True
    res_ok = dh - tep - lep > 0
    rs = fit(z, valid & keep, "sphere") if res_ok else {"x2y2": 0}
    rc = fit(z, valid & keep, "cylinder") if res_ok else {"x2": 0, "y2": 0}
    # The map after the removal: heights less the rounded fit (of the map as fitted, unturned).
    v = z[valid].astype(float)
    if removal == 0:
        after = v
    elif removal == 1:
        after = v - np.round(v.mean())
    else:
        kind = {3: "plane", 7: "sphere", 15: "cylinder"}[removal]
        rows, cols = np.nonzero(valid)
        X, Y = cols.astype(float), -rows.astype(float)
        X0, Y0 = X.mean(), Y.mean()
        f = fit(z, valid, kind)
        fx = f["c"] + f["x"] * (X - X0) + f["y"] * (Y - Y0)
        if kind == "sphere":
            fx += f["x2y2"] * ((X - X0) ** 2 + (Y - Y0) ** 2)
        if kind == "cylinder":
            fx += f["xy"] * (X - X0) * (Y - Y0) + f["x2"] * (X - X0) ** 2 + f["y2"] * (Y - Y0) ** 2
        after = v - np.floor(fx + 0.5)
    Lp = nominal if nominal else wh
    put_ref("rail", f"case {case}", [trim, outside, removal, te, le, nominal, deskew, angle,
                                     wx + rail_window[0], wy + rail_window[1], ww, wh,
                                     plane["x"], plane["y"], sphere["x2y2"], cyl["x2"], cyl["y2"], cyl["xy"], *bands,
                                     int(res_ok), rs["x2y2"], rc["x2"], rc["y2"], -cyl["y2"] * Lp * Lp / 4,
                                     col_span_average(valid), row_span_average(valid), after.mean()])


rail_case(1, 0, 0, 3, 0, 0, 0, 0)
rail_case(2, 1, 0, 7, 0, 0, 0, 1)
rail_case(3, 1, 1, 15, 1.5, 0, 0, 0)
rail_case(4, 0, 0, 1, 1.49, 2, 50, 1)
rail_case(5, 2, 0, 0, 0, 0, 0, 0)
rail_case(6, 0, 0, 3, 40, 40, 0, 0)

# --- TPC ----------------------------------------------------------------------------------------
# Four TPC regions on planes of their own; the second has ragged rows, the third 7 rows.
h, w = 40, 80
y, x = np.mgrid[0:h, 0:w].astype(float)
tpc = np.full((h, w), NO_DATA, np.int64)
codes = np.zeros((h, w), np.int64)
regions = [(129, (3, 31), (5, 15), 3 * x + 2 * y + 400), (132, (5, 34), (20, 30), -2 * x + 1 * y + 900),
           (136, (2, 9), (40, 50), 0.5 * x - 4 * y + 200), (160, (10, 38), (60, 73), 1.5 * x + 0.5 * y - 300)]
rough = noise(h, w, 5)
for code, (r0, r1), (c0, c1), plane in regions:
    codes[r0:r1, c0:c1] = code
    tpc[r0:r1, c0:c1] = np.round(plane + rough)[r0:r1, c0:c1]
codes[5:34:2, 29] = 0
tpc[5:34:2, 29] = NO_DATA
# A stray ABS pixel that is in no TPC region.
codes[0, 0], tpc[0, 0] = 128, 5000
put_map("tpc", tpc)
put_map("tpc.codes", codes)
inside = np.isin(codes, [129, 132, 136, 160])
stats = [tpc[inside].mean()]
for code, *_ in regions:
    m = codes == code
    x0, y0, ww, hh = window(m)
    third = hh // 3
    band = [tpc[m & (np.arange(h)[:, None] >= y0 + k * third) & (np.arange(h)[:, None] < y0 + (k + 1) * third)].mean()
            for k in range(3)]
    last = m & (np.arange(h)[:, None] >= y0 + 2 * third) & (np.arange(h)[:, None] < y0 + 3 * third)
    rows, cols = np.nonzero(last)
    # The tilt of the last band's plane in matrix orientation (rows down), as fitted.
    A = np.stack([np.ones(len(rows)), cols - cols.mean(), rows - rows.mean()], 1)
    c = np.linalg.lstsq(A, tpc[rows, cols].astype(float), rcond=None)[0]
    stats += [tpc[m].mean(), row_span_average(m), *band, np.arctan2(c[1], P), np.arctan2(c[2], P)]
put_ref("tpc", "stats", stats)

# --- Composite recession -------------------------------------------------------------------------
# Two rails across 500 columns (10-240 and 259-489) joined in rows 0 and 1, on a tilted plane with
# a little roughness; on each rail a glass dip and a core bump. The profile row is the rail start
# (row 2) plus the end offset, read from the map less its least-squares plane (each point less
# its fitted value rounded half away from zero); it is levelled on the line through the highest
# point of the chosen rail's inner margin and the centroid of the other rail's narrowed part.
h, w = 12, 500
y, x = np.mgrid[0:h, 0:w].astype(float)
on = ((x >= 10) & (x <= 240)) | ((x >= 259) & (x <= 489)) | ((y < 2) & (x >= 10) & (x <= 489))
zc = np.round(0.08 * x - 0.5 * y + 40 + noise(h, w, 13, 1))
zc[:, 100] -= 50
zc[:, 400] -= 60
zc[:, 187] += 30
zc[:, 312] += 25
comp = np.where(on, zc, NO_DATA).astype(np.int64)
put_map("composite", comp)


def round_away(v):
    return np.floor(v + 0.5) if v >= 0 else np.ceil(v - 0.5)


rows_c, cols_c = np.nonzero(on)
A_c = np.stack([np.ones(len(rows_c)), cols_c.astype(float), rows_c.astype(float)], 1)
plane_c = np.linalg.lstsq(A_c, comp[rows_c, cols_c].astype(float), rcond=None)[0]
fitted_c = plane_c[0] + plane_c[1] * x + plane_c[2] * y
comp_levelled = comp - np.where(fitted_c >= 0, np.floor(fitted_c + 0.5), np.ceil(fitted_c - 0.5))


def composite(rail, end_offset, edge=0.2, nominal=177, tolerance=44):
    c = 2 + end_offset
    p = comp_levelled[c].astype(float)
    ok = comp[c] != NO_DATA
    n = w
    idx = np.nonzero(ok)[0]
    l = idx[0]
    m = idx[idx <= n // 2][-1]
    k = idx[idx >= n // 2][0]
    q = idx[-1] - 1
    t1 = int(edge / 2 * (m - l) + 0.5)
    t2 = int(edge / 2 * (q - k) + 0.5)
    left, right = (l + t1, m - t1), (k + t2, q - t2)
    peak, ref, low, origin = ((m - t1, m), right, left, l) if rail == 0 else ((k, k + t2), left, right, k)
    zone = [i for i in range(peak[0], peak[1] + 1) if ok[i]]
    pc = max(zone, key=lambda i: (p[i], -i))
    refs = [i for i in range(ref[0], ref[1] + 1) if ok[i]]
    ibar, zbar = np.mean(refs), np.mean(p[refs])
    slope = (zbar - p[pc]) / (ibar - pc)
    lev = np.array([p[i] - round_away(p[pc] + slope * (i - pc)) if ok[i] else np.nan for i in range(n)])
    lows = [i for i in range(low[0], low[1] + 1) if ok[i]]
    g = min(lows, key=lambda i: (lev[i], i))
    s0 = idx[idx < n // 2][0] if rail == 0 else idx[idx >= n // 2][-1]
    centre = s0 + nominal if rail == 0 else s0 - nominal
    best, sharp = -1, None
    for i in range(max(centre - tolerance, 1), min(centre + tolerance, n - 2) + 1):
        if ok[i - 1] and ok[i] and ok[i + 1] and lev[i] > lev[i - 1] and lev[i] > lev[i + 1]:
            v = 2 * lev[i] - lev[i - 1] - lev[i + 1]
            if sharp is None or v > sharp:
                best, sharp = i, v
    put_ref("composite", f"rail {rail} offset {end_offset}",
            [0 - 2, lev[best], best - s0, lev[g], g - origin])


for rail in (0, 1):
    for end_offset in (3, 7):
        composite(rail, end_offset)

path = os.path.join("tests", "data", "slider", "slider_shapes.txt")
with open(path, "w") as f:
    f.write("\n".join(out) + "\n")
