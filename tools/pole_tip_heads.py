#!/usr/bin/python3
"""Whole synthetic recording heads for the pole-tip and base-layer recession maps, and the answers
numpy gives for them. Writes tests/data/slider/pole_tip_heads.txt in the layout of
slider_reference.txt:

  map NAME WIDTH HEIGHT     followed by HEIGHT lines of WIDTH integers (2147483640: no data)
  ref NAME KEY | v1 v2 ...  one reference line; KEY says what the values are

Each head (NAME "head<N>", N = 1, 2, 3 poles) has:
  map headN.phase      the air-bearing surface in phase counts: tilted in x and y, curved in y
                       (a cylinder), with N recessed poles and glass strips left and right of them
  map headN.intensity  the camera's intensity: a bright band over the poles, dimmer elsewhere
  map headN.test       the test mask (1 inside the test area around the poles and strips)
  map headN.ref        the reference mask (1 on the surface around the test area)
  ref headN poles | for each pole: first row, last row, first column, last column, depth (counts)
  ref headN glass | left strip x0 x1, right strip x0 x1, rows y0 y1, depth (counts)
  ref headN plane | piston, x and y coefficients of the plane fitted over the reference mask
  ref headN cylinder | piston, x, y, xy, x^2 and y^2 coefficients of the cylinder fitted over the reference
  ref headN radcrv PIXEL | radius of curvature -p^2/(2c) for a pixel of PIXEL counts (0 when c is 0)
  ref headN points | percentage of reference points the fit used, percentage of test points with data
  ref headN recession | for each pole the mean of (phase - cylinder fit) over its points
  ref head1 blr LOCATION | the base-layer map's plane (piston, x, y), test mean, test and reference
                       points percentages and strip means (top, bottom, left, right) for that glass
                       location (see base_layer)

Run from the repository root: /usr/bin/python3 tools/pole_tip_heads.py
"""
import os

import numpy as np

NO_DATA = 0x7FFFFFF8
W, H = 96, 80
PIXEL_COUNTS = 350.0
rng = np.random.default_rng(20261231)
out = []


def put_map(name, z):
    h, w = z.shape
    out.append(f"map {name} {w} {h}")
    for row in z:
        out.append(" ".join(str(int(v)) for v in row))


def put_ref(name, key, values):
    out.append(f"ref {name} {key} | " + " ".join(
        str(int(v)) if isinstance(v, (int, np.integer)) else repr(float(v)) for v in values))


def fit(z, mask, cols):
    """Least-squares coefficients of the columns over the mask's points with data."""
    rr, cc = np.nonzero(mask & (z != NO_DATA))
    a = np.stack([f(cc.astype(float), rr.astype(float)) for f in cols], axis=1)
    coef, *_ = np.linalg.lstsq(a, z[rr, cc].astype(float), rcond=None)
    return coef, len(rr)


PLANE = [lambda x, y: np.ones_like(x), lambda x, y: x, lambda x, y: y]
# The library's cylinder is the whole quadratic but for the sphere's x^2 + y^2 term.
CYLINDER = PLANE + [lambda x, y: x * y, lambda x, y: x * x, lambda x, y: y * y]


def head(n_poles):
    yy, xx = np.mgrid[0:H, 0:W].astype(float)
    # Tilted, curved surface: 40 counts/pixel in x, -25 in y, a crown of -3 counts/pixel^2 in y.
    z = 1500.0 + 40.0 * xx - 25.0 * yy - 3.0 * (yy - H / 2) ** 2
    z += rng.normal(0.0, 20.0, z.shape)
    # Test area: columns 24-71, rows 20-59; the rest is the reference surface.
    test = np.zeros((H, W), bool)
    test[20:60, 24:72] = True
    ref = ~test
    # rows 0-1 stay in the reference mask unmeasured, which keeps its points percentage below 100
    z[:2, :] = NO_DATA
    # Poles stacked in rows, each touching the next (a head's write and read poles sit one above the
    # other, one recessed block of three depths), in the middle columns.
    rows = [(26, 33), (34, 41), (42, 53)][:n_poles]
    depths = [1800, 1200, 2600][:n_poles]
    x0, x1 = 40, 55
    poles = []
    for (r0, r1), d in zip(rows, depths):
        z[r0:r1 + 1, x0:x1 + 1] -= d
        poles.append((r0, r1, x0, x1, d))
    # Glass strips beside the poles, shallower than the poles.
    glass_depth = 300
    gy0, gy1 = 24, 55
    z[gy0:gy1 + 1, 28:36] -= glass_depth
    z[gy0:gy1 + 1, 60:68] -= glass_depth
    # A few holes in the test area.
    holes = test & (rng.random(z.shape) < 0.03)
    z[holes] = NO_DATA
    zi = np.where(z == NO_DATA, NO_DATA, np.rint(z)).astype(np.int64)

    # The band of the poles' rows is brighter than the surface, the poles brightest in it.
    inten = np.full((H, W), 90, np.int64)
    inten[rows[0][0]:rows[-1][1] + 1, :] = 150
    inten[rows[0][0]:rows[-1][1] + 1, x0:x1 + 1] = 250
    inten += rng.integers(-5, 6, inten.shape)

    name = f"head{n_poles}"
    put_map(name + ".phase", zi)
    put_map(name + ".intensity", inten)
    put_map(name + ".test", test.astype(np.int64))
    put_map(name + ".ref", ref.astype(np.int64))
    put_ref(name, "poles", [v for p in poles for v in p])
    put_ref(name, "glass", [28, 35, 60, 67, gy0, gy1, glass_depth])
    plane, _ = fit(zi, ref, PLANE)
    put_ref(name, "plane", plane)
    cyl, used = fit(zi, ref, CYLINDER)
    put_ref(name, "cylinder", cyl)
    c = cyl[5]
    put_ref(name, f"radcrv {PIXEL_COUNTS!r}", [-(PIXEL_COUNTS ** 2) / (2 * c) if c != 0 else 0.0])
    test_valid = np.count_nonzero(test & (zi != NO_DATA))
    put_ref(name, "points", [100.0 * used / np.count_nonzero(ref), 100.0 * test_valid / np.count_nonzero(test)])
    surf = sum(k * f(xx, yy) for k, f in zip(cyl, CYLINDER))
    rec = []
    for (r0, r1, px0, px1, _) in poles:
        sub = zi[r0:r1 + 1, px0:px1 + 1]
        ok = sub != NO_DATA
        rec.append(float(np.mean(sub[ok] - surf[r0:r1 + 1, px0:px1 + 1][ok])))
    put_ref(name, "recession", rec)
    if n_poles == 1:
        base_layer(name, zi, ref)
    # The generated depths come back through the fit, within the surface noise.
    for r, d in zip(rec, depths):
        assert abs(r + d) < 25, (r, d)


def base_layer(name, z, ref):
    """The base-layer map's regions for each glass location, as rectangles (x, y, w, h), on the
    pole region P = (38, 24, 20, 12): the plane fitted over the reference region's window, the
    test mean and percentages, and the strip means (top, bottom, left, right; 9e99: none)."""
    valid = z != NO_DATA
    P = (38, 24, 20, 12)

    def rect(r):
        m = np.zeros(z.shape, bool)
        x, y, w, h = r
        m[max(y, 0):y + h, max(x, 0):x + w] = True
        return m

    def any_of(rs):
        m = np.zeros(z.shape, bool)
        for r in rs:
            m |= rect(r)
        return m

    # Narrow masks for the edge glass: test 36..59 x 20..59, reference 36..59 x 62..71.
    LT, RT, LR, RR = (0, 24, 24, 12), (72, 24, 24, 12), (0, 62, 24, 10), (72, 62, 24, 10)
    # The head's masks for the centre strips around P inside the test mask 24..71 x 20..59.
    CL, CR, CT, CB = (24, 24, 14, 12), (58, 24, 14, 12), (24, 20, 48, 4), (24, 36, 48, 24)
    refm = ref & valid
    cases = {
        "both": ([LT, RT], any_of([LR, RR]), any_of([LR, RR]), 2 * 24 * 12, 2 * 24 * 10, {}),
        "left": ([LT], rect(LR), rect(LR), 24 * 12, 24 * 10, {}),
        "right": ([RT], rect(RR), rect(RR), 24 * 12, 24 * 10, {}),
        "center": ([CL, CR], refm | any_of([CL, CR]), refm, 48 * 12, 96 * 78, {"left": CL, "right": CR}),
        "centerall": ([CL, CR, CT, CB], refm | any_of([CL, CR, CT, CB]), refm, 48 * 12, 96 * 78,
                      {"top": CT, "bottom": CB, "left": CL, "right": CR}),
        "centersplit": ([CT, CB], refm | any_of([CT, CB]), refm, 48 * 12, 96 * 78, {"top": CT, "bottom": CB}),
    }
    for key, (tests, fitpts, _, tarea, rarea, strips) in cases.items():
        coef, used = fit(z, fitpts, PLANE)
        yy, xx = np.mgrid[0:H, 0:W].astype(float)
        lev = z - (coef[0] + coef[1] * xx + coef[2] * yy)
        tm = any_of(tests) & valid
        means = []
        for side in ("top", "bottom", "left", "right"):
            if side in strips:
                sm = rect(strips[side]) & valid
                means.append(float(np.mean(lev[sm])))
            else:
                means.append(9e99)
        put_ref(name, f"blr {key}", [coef[0], coef[1], coef[2], float(np.mean(lev[tm])),
                                     100.0 * np.count_nonzero(tm) / tarea, 100.0 * used / rarea] + means)


def mr_head():
    """An MR head (NAME "mr"): the intensity has a bright shield band (rows 44-53) across the map and
    bright tips (columns 40-55, rows 30-43) above it, a dimmer row 36 between the upper two poles
    and a dimmer row 47 in the band; the phase is the tilted, curved surface. With mask area width
    40, region 20 x 24, gaps 1 and 1, heights 3 and 4, reference distance 2 and length 8 (pixels)
    and a nominal tip width of 8, the tips lie at (47, 42) (the tips' middle column; a quarter region
    above the band's middle row), so the test window is (28, 26, 40, 33) and the reference window
    (28, 61, 40, 8).
      ref mr windows | test x y w h, reference x y w h, pole region x y w h
      ref mr poles | P1 first and last row, P2 first and last row, P3 first and last row
      ref mr cylinder | the cylinder fitted over the reference window's points with data
      ref mr radcrv PIXEL | -p^2/(2c)
      ref mr points | per cent of the reference window's and test window's points with data
      ref mr blr | the MR base-layer map on those windows and the defined band (28, 29, 40, 26): the
                   plane fitted over the reference window, the test strips' mean, the test and
                   reference points percentages, the top strip's (rows 26-28) and bottom strip's
                   (rows 55-58) means after the plane's removal
      ref mr blrtop1 | the top strip's mean when it is the test window's first row only"""
    yy, xx = np.mgrid[0:H, 0:W].astype(float)
    z = 1500.0 + 40.0 * xx - 25.0 * yy - 3.0 * (yy - H / 2) ** 2 + rng.normal(0.0, 20.0, (H, W))
    z[:2, :] = NO_DATA
    z[30:54, 40:56] -= 1500
    holes = rng.random(z.shape) < 0.03
    z[holes] = NO_DATA
    zi = np.where(z == NO_DATA, NO_DATA, np.rint(z)).astype(np.int64)
    inten = np.full((H, W), 90, np.int64)
    inten[44:54, :] = 200
    inten[47, :] = 160
    inten[30:44, 40:56] = 250
    inten[36, 40:56] = 150
    inten += rng.integers(-5, 6, inten.shape)
    put_map("mr.phase", zi)
    put_map("mr.intensity", inten)
    test, refw, region = (28, 26, 40, 33), (28, 61, 40, 8), (37, 30, 20, 24)
    put_ref("mr", "windows", list(test) + list(refw) + list(region))
    put_ref("mr", "poles", [30, 36, 37, 47, 48, 53])
    refm = np.zeros((H, W), bool)
    refm[61:69, 28:68] = True
    cyl, used = fit(zi, refm, CYLINDER)
    put_ref("mr", "cylinder", cyl)
    c = cyl[5]
    put_ref("mr", f"radcrv {PIXEL_COUNTS!r}", [-(PIXEL_COUNTS ** 2) / (2 * c) if c != 0 else 0.0])
    testm = np.zeros((H, W), bool)
    testm[26:59, 28:68] = True
    put_ref("mr", "points", [100.0 * used / (40 * 8), 100.0 * np.count_nonzero(testm & (zi != NO_DATA)) / (40 * 33)])
    valid = zi != NO_DATA
    coef, used = fit(zi, refm, PLANE)
    lev = zi - (coef[0] + coef[1] * xx + coef[2] * yy)
    top = np.zeros((H, W), bool)
    top[26:29, 28:68] = True
    bottom = np.zeros((H, W), bool)
    bottom[55:59, 28:68] = True
    strips = (top | bottom) & valid
    put_ref("mr", "blr", [coef[0], coef[1], coef[2], float(np.mean(lev[strips])), 100.0 * np.count_nonzero(strips) / (40 * 33),
                          100.0 * used / (40 * 8), float(np.mean(lev[top & valid])), float(np.mean(lev[bottom & valid]))])
    row = np.zeros((H, W), bool)
    row[26, 28:68] = True
    put_ref("mr", "blrtop1", [float(np.mean(lev[row & valid]))])


for n in (1, 2, 3):
    head(n)
mr_head()

path = os.path.join("tests", "data", "slider", "pole_tip_heads.txt")
os.makedirs(os.path.dirname(path), exist_ok=True)
with open(path, "w") as f:
    f.write("\n".join(out) + "\n")
