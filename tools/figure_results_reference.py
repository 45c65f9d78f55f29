#!/usr/bin/python3
"""Reference figure results of synthetic maps with holes, from numpy least-squares fits.

Surfaces: a tilted plane, spheres and cylinders of known radius (both signs), single fringe
Zernike terms, each a 73 x 69 map at (12, 7) inside an aperture of radius 33 pixels cut to 28
rows either side of its centre (a data window wider than high), with a hashed ninth of the points
holes, heights rounded to whole counts of a nanometre, pixels of 10 micrometres. The C++ test
builds the same maps from the same integer formulas.

The fits are those a test-surface map cell makes, written here from their definitions: about the
centre of the bounding window of the valid points ((width - 1) >> 1, (height - 1) >> 1), y
counted upward (world orientation); plane [1, x, y], sphere [1, x, y, x^2 + y^2], cylinder
[1, x, y, xy, x^2, y^2] over every valid point; the Zernike fit of each of the seven orders over
the unit circle of the farthest valid point, the centre pixel left out. From the fits, the
results by their formulas: tilt angles atan2(slope, pixel size), power, sag, twist, astigmatism,
the radius groups, the Seidel terms of the 37-term row.

Also the rise of a tilted plane across a test area (TltZMag): an elliptic area of 41 x 25 points
with holes turned about its window centre against the tilt direction by sampling each turned
point from its four neighbours (none where one of them has no data), and the width of the turned
data times the tangent of the tilt and the pixel size.

Writes tests/data/cells/figure_results_reference.txt:
  case <name>
  value <result path under the map cell> <value>
  order <j> <m> <rms> <c_0> ... <c_{m-1}>
  zmag <x slope> <y slope> <value>

Run: /usr/bin/python3 tools/figure_results_reference.py
"""
import math
import os

import numpy as np

from zernike_reference import ORDER_TERMS, basis

X0, Y0, W, H, AP = 12, 7, 73, 69, 33
PIXEL = 10000.0  # counts of a nanometre a pixel of 10 micrometres
RADIUS = 10 ** 7  # a centimetre in counts
AMPLITUDE = 3000
CROP = 28  # rows farther from the centre have no data: the data window is wider than high

# name, kind, parameters (the C++ test's table in the same order)
SURFACES = [
    ("tilted plane", "plane", ()),
    ("convex sphere", "sphere", (1,)),
    ("concave sphere", "sphere", (-1,)),
    ("convex cylinder across (3, 4)", "cylinder", (1, 3, 4)),
    ("concave cylinder across y", "cylinder", (-1, 0, 5)),
    ("astigmatism at 45 degrees", "zernike", (5,)),
    ("coma along y", "zernike", (7,)),
    ("spherical aberration", "zernike", (8,)),
    ("quadrafoil", "zernike", (16,)),
]


def zernike_term(j, dx, dy, a):
    """Numerator and denominator of fringe term j at (dx, dy) over the radius a, in integers."""
    r2, a2 = dx * dx + dy * dy, a * a
    return {
        5: (2 * dx * dy, a2),
        7: ((3 * r2 - 2 * a2) * dy, a2 * a),
        8: (6 * r2 * r2 - 6 * r2 * a2 + a2 * a2, a2 * a2),
        16: (dx ** 4 - 6 * dx * dx * dy * dy + dy ** 4, a2 * a2),
    }[j]


def height(kind, p, dx, dy):
    if kind == "plane":
        return 20000 + 37 * dx - 23 * dy
    if kind == "sphere":
        v = p[0] * (math.sqrt(float(RADIUS * RADIUS - int(PIXEL * PIXEL) * (dx * dx + dy * dy))) - RADIUS)
    elif kind == "cylinder":
        u = p[1] * dx + p[2] * dy
        v = p[0] * (math.sqrt(float(RADIUS * RADIUS - int(PIXEL * PIXEL) // 25 * u * u)) - RADIUS)
    else:
        n, d = zernike_term(p[0], dx, dy, AP)
        v = float(AMPLITUDE * n) / float(d)
    return 20000 + math.floor(v + 0.5)


def hole(x, y):
    return ((x * 2654435761 + y * 40503) & 0xFFFFFFFF) >> 3 & 0x1FFFFFFF


def surface(kind, p):
    """{(absolute column, absolute row): height} of the valid points."""
    cx, cy = (W - 1) >> 1, (H - 1) >> 1
    out = {}
    for r in range(H):
        for c in range(W):
            dx, dy = c - cx, cy - r
            if hole(X0 + c, Y0 + r) % 9 == 0 or dx * dx + dy * dy > AP * AP or abs(dy) > CROP:
                continue
            out[(X0 + c, Y0 + r)] = height(kind, p, dx, dy)
    return out


def lstsq(cols, z):
    return np.linalg.lstsq(np.stack(cols, axis=1), z, rcond=None)[0]


def case(out, name, kind, p):
    vals = surface(kind, p)
    xs = [x for x, _ in vals]
    ys = [y for _, y in vals]
    bx, by = min(xs), min(ys)
    bw, bh = max(xs) - bx + 1, max(ys) - by + 1
    cx, cy = bx + ((bw - 1) >> 1), by + ((bh - 1) >> 1)
    pts = sorted(vals)
    dx = np.array([x - cx for x, _ in pts], float)
    dy = -np.array([y - cy for _, y in pts], float)
    z = np.array([vals[q] for q in pts], float)
    one = np.ones_like(z)
    radius2 = float(np.max(dx * dx + dy * dy))
    tiny = 1e-8  # slopes below this are the fit's rounding: no direction
    flat = 1e-4  # curvatures below this (radii past 500 m) are the rounding of the heights: no radius

    out.write(f"case {name}\n")
    results = []
    _, px, py = lstsq([one, dx, dy], z)
    tx, ty = math.atan2(px, PIXEL), math.atan2(py, PIXEL)
    results += [("D_TILT/D_TILT_X", tx), ("D_TILT/D_TILT_Y", ty),
                ("D_TILT/D_TILT_MAG", math.atan2(math.hypot(px, py), PIXEL))]
    if math.hypot(px, py) > tiny:
        results.append(("D_TILT/D_TILT_ANG", math.atan2(ty, tx)))
    sph = lstsq([one, dx, dy, dx * dx + dy * dy], z)[3]
    results.append(("D_POWER", sph * radius2))
    if abs(sph) > flat:
        results.append(("D_RADCRV/D_RADCRV", PIXEL * PIXEL / (2 * -sph)))
    _, _, _, xy, x2, y2 = lstsq([one, dx, dy, dx * dy, dx * dx, dy * dy], z)
    results += [("D_PWRX", x2 * bw * bw / 4), ("D_PWRY", y2 * bh * bh / 4),
                ("D_SAG", -0.5 * (x2 + y2) * radius2), ("D_SAGX", -x2 * bw * bw / 4),
                ("D_SAGY", -y2 * bh * bh / 4), ("D_CYLTWIST", -xy * bh * bw / 2)]
    if math.hypot(x2 - y2, xy) > tiny:
        results += [("D_ASTMAG", math.hypot(x2 - y2, xy) * radius2),
                    ("D_ASTANG", math.atan2(xy, x2 - y2) / 2)]
    for ident, c in (("D_RADCRV/D_RADCRV_X", x2), ("D_RADCRV/D_RADCRV_Y", y2)):
        if abs(c) > flat:
            results.append((ident, PIXEL * PIXEL / (2 * -c)))

    # The Zernike orders, the centre pixel left out.
    keep = (dx != 0) | (dy != 0)
    B = basis(np.hypot(dx[keep], dy[keep]) / math.sqrt(radius2), np.arctan2(dy[keep], dx[keep]))
    zk = z[keep]
    rows = []
    for j, m in enumerate(ORDER_TERMS):
        coef = np.linalg.lstsq(B[:, :m], zk, rcond=None)[0]
        res = zk - B[:, :m] @ coef
        rows.append((j, m, math.sqrt(np.sum(res * res) / (len(zk) - m)), coef))
    c = rows[6][3]
    tilt = (c[1] - 2 * c[6], c[2] - 2 * c[7])
    seidel = [("D_TILT_MAG", math.hypot(*tilt)), ("D_FOCUS_MAG", 2 * c[3] - 6 * c[8]),
              ("D_ASTIG_MAG", 2 * math.hypot(c[4], c[5])), ("D_COMA_MAG", 3 * math.hypot(c[6], c[7])),
              ("D_SPH_ABERR", 6 * c[8])]
    for ident, (yv, xv), mag in (("D_TILT_ANG", (tilt[1], tilt[0]), math.hypot(*tilt)),
                                 ("D_ASTIG_ANG", (c[5], c[4]), math.hypot(c[4], c[5])),
                                 ("D_COMA_ANG", (c[7], c[6]), math.hypot(c[6], c[7]))):
        if mag > 1e-6:
            seidel.append((ident, math.atan2(yv, xv) / (2 if ident == "D_ASTIG_ANG" else 1)))
    results += [("D_SEIDELS/" + k, v) for k, v in seidel]
    results += [("D_ZERNIKES/D_RMS", rows[6][2])]
    for ident, v in results:
        out.write(f"value {ident} {v:.17g}\n")
    for j, m, rms, coef in rows:
        out.write(f"order {j} {m} {rms:.17g} " + " ".join(f"{v:.17g}" for v in coef) + "\n")


# ---- the rise across a turned test area

AW, AH = 41, 25
TILT_PIXEL = 1000.0  # counts a pixel of a micrometre
SLOPES = [(3, 0), (0, -7), (-10, 10), (-5, -5 * math.sqrt(3.0)), (8, 3), (2, 9)]


def area():
    valid = np.zeros((AH, AW), bool)
    for y in range(AH):
        for x in range(AW):
            inside = 144 * (x - 20) ** 2 + 400 * (y - 12) ** 2 <= 57600
            valid[y, x] = inside and hole(x, y) % 9 != 0
    return valid


def turned_width(valid, degrees):
    a = math.fmod(degrees, 360.0)
    if a <= -180:
        a += 360
    if a > 180:
        a -= 360
    cx, cy = (AW - 1) / 2.0, (AH - 1) / 2.0
    if math.fmod(cx, 1.0) != math.fmod(cy, 1.0):
        cx += -0.5 if math.fmod(cx, 1.0) == 0 else 0.5
    c, s = math.cos(a / 57.2957795131), math.sin(a / 57.2957795131)
    X, Y = np.meshgrid(np.arange(-80, 121, dtype=float), np.arange(-80, 121, dtype=float))
    u = cx + c * (X - cx) - s * (Y - cy)
    v = cy + s * (X - cx) + c * (Y - cy)
    # Positions within rounding of a whole pixel read that pixel alone.
    u = np.where(np.abs(u - np.round(u)) < 1e-9, np.round(u), u)
    v = np.where(np.abs(v - np.round(v)) < 1e-9, np.round(v), v)
    inside = (u >= 0) & (v >= 0) & (u <= AW - 1) & (v <= AH - 1)
    u0 = np.clip(np.floor(u), 0, AW - 1).astype(int)
    v0 = np.clip(np.floor(v), 0, AH - 1).astype(int)
    u1 = np.clip(np.ceil(u), 0, AW - 1).astype(int)
    v1 = np.clip(np.ceil(v), 0, AH - 1).astype(int)
    ok = inside & valid[v0, u0] & valid[v0, u1] & valid[v1, u0] & valid[v1, u1]
    cols = X[ok]
    return int(cols.max() - cols.min() + 1)


def zmag(out):
    valid = area()
    for sx, sy in SLOPES:
        tx, ty = math.atan2(sx, TILT_PIXEL), math.atan2(sy, TILT_PIXEL)
        mag = math.atan2(math.hypot(sx, sy), TILT_PIXEL)
        ang = math.atan2(ty, tx)
        w = turned_width(valid, -ang * 57.2957795131)
        out.write(f"zmag {sx:.17g} {sy:.17g} {abs(math.tan(mag) * w * TILT_PIXEL):.17g}\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "tests", "data", "cells", "figure_results_reference.txt"), "w") as out:
        for name, kind, p in SURFACES:
            case(out, name, kind, p)
        zmag(out)


if __name__ == "__main__":
    main()
