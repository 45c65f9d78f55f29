#!/usr/bin/python3
"""Reference values for the corner-cube map tests, computed with numpy and scipy.

Reads the application's map (int32 little endian, row by row over the window X0 Y0 W H, no data
0x7FFFFFF8 and above) and follows the two maps:
  the wavefront map: cropped to its valid data, a plane (single pass) or the mean (double pass)
    removed, rounded half away from zero;
  the masked map: the automatic mask (when on) built from its geometry, a hexagon of inscribed
    radius R whose corners lie at 2R/sqrt(3) at +-30, +-90 and +-150 degrees (y down the rows),
    each sector a triangle between two neighbouring corner rays with both rays moved into the
    sector by s/2; a pixel is masked in when its centre (x, yTop - row) lies inside a triangle of
    world-oriented corners (float32, as the mask editor receives them); the data cropped to the
    masked data, the 4-connected regions of at least 7 points ordered by box centre (x
    decreasing; then the first three by row increasing and the last three by row decreasing);
    per sector a plane fit about its box centre ((w - 1) >> 1, (h - 1) >> 1) removed, PV and
    rms of the residual, tilt angles of the fit in world orientation (y slope negated) against
    the pixel size PIXEL (phase counts), the beam deviation (largest tilt) and the dihedral
    errors h(P, Q, t) = ((Px cos t - Py sin t) - (Qx cos t - Qy sin t)) / (3.27 n).

Prints
  tri k  x1 y1 x2 y2 x3 y3          the auto mask's corners in camera pixels (y up)
  map1 x y w h pv                   the wavefront map
  map2 x y w h pv count             the masked map and its region count
  sector k  points x y w h pv rms tiltx tilty tiltmag tiltang
  beam dev
  dihed a b c

Run: /usr/bin/python3 tools/corner_cube_reference.py MAP X0 Y0 W H YTOP SETUP SPACING AUTOMASK PIXEL N
"""
import math
import sys

import numpy as np
from scipy import ndimage

NO_DATA = 0x7FFFFFF8


def rounded(s):
    return np.sign(s) * np.floor(np.abs(s) + 0.5)


def crop(z, x0, y0):
    valid = z < NO_DATA
    rows = np.nonzero(valid.any(axis=1))[0]
    cols = np.nonzero(valid.any(axis=0))[0]
    return z[rows[0]:rows[-1] + 1, cols[0]:cols[-1] + 1], x0 + cols[0], y0 + rows[0]


def plane_fit(z, terms):
    """Least squares about the window centre; the fitted surface over the valid points."""
    h, w = z.shape
    valid = z < NO_DATA
    rr, cc = np.nonzero(valid)
    dx, dy = (cc - ((w - 1) >> 1)).astype(float), (rr - ((h - 1) >> 1)).astype(float)
    cols = [np.ones_like(dx), dy, dx][:terms]
    a = np.stack(cols, axis=1)
    v = z[valid].astype(float)
    c = np.linalg.lstsq(a, v, rcond=None)[0]
    return c, valid, a @ c


def remove(z, terms):
    c, valid, s = plane_fit(z, terms)
    out = z.copy()
    out[valid] = (z[valid] - rounded(s)).astype(np.int64)
    return out, c


def triangles(r, s):
    """Sector k's corners (dx, dy) from the hexagon and the moved rays, k = 1 .. 6."""
    d = 2 * r / math.sqrt(3)
    corner = lambda deg: np.array([d * math.cos(math.radians(deg)), d * math.sin(math.radians(deg))])
    rays = {1: (30, 90), 2: (-30, 30), 3: (-90, -30), 4: (-150, -90), 5: (150, 210), 6: (90, 150)}
    out = {}
    for k, (a, b) in rays.items():
        def moved(deg, towards):
            u = np.array([math.cos(math.radians(deg)), math.sin(math.radians(deg))])
            nrm = np.array([-u[1], u[0]]) * towards  # the normal pointing into the sector
            return nrm * s / 2, u

        pa, ua = moved(a, 1)
        pb, ub = moved(b, -1)

        def meet(p, u, q, v):
            t = np.linalg.solve(np.stack([u, -v], axis=1), q - p)
            return p + t[0] * u

        ca, cb = corner(a), corner(b)
        edge = cb - ca
        out[k] = [meet(pa, ua, pb, ub), meet(pa, ua, ca, edge), meet(pb, ub, ca, edge)]
    return out


def inside(px, py, tri):
    """Pixel centres strictly inside the triangle (either winding)."""
    sides = []
    for i in range(3):
        (x1, y1), (x2, y2) = tri[i], tri[(i + 1) % 3]
        sides.append((x2 - x1) * (py - y1) - (y2 - y1) * (px - x1))
    return ((sides[0] > 0) & (sides[1] > 0) & (sides[2] > 0)) | ((sides[0] < 0) & (sides[1] < 0) & (sides[2] < 0))


def dihedral(t, sectors, n):
    def h(p, q, th):
        return ((p[0] * math.cos(th) - p[1] * math.sin(th)) - (q[0] * math.cos(th) - q[1] * math.sin(th))) / (3.27 * n)

    rad = math.pi / 180
    if sectors == 6:
        return [(h(t[0], t[1], 60 * rad) + h(t[3], t[4], 240 * rad)) / 2,
                (h(t[1], t[2], 120 * rad) + h(t[4], t[5], 300 * rad)) / 2,
                (h(t[2], t[3], 180 * rad) + h(t[5], t[0], 360 * rad)) / 2]
    back = (-t[0][0], -t[0][1])
    return [h(t[0], t[1], 60 * rad), h(t[1], t[2], 120 * rad), h(t[2], back, 180 * rad)]


def main():
    path = sys.argv[1]
    x0, y0, w, h, ytop, setup = (int(a) for a in sys.argv[2:8])
    spacing, automask, pixel, n = float(sys.argv[8]), int(sys.argv[9]), float(sys.argv[10]), float(sys.argv[11])
    if n <= 0:
        n = 1.0
    z = np.fromfile(path, '<i4').reshape(h, w).astype(np.int64)

    z1, x1, y1 = crop(z, x0, y0)
    z1, _ = remove(z1, 3 if setup == 0 else 1)
    v1 = z1[z1 < NO_DATA]
    print('map1', x1, y1, z1.shape[1], z1.shape[0], int(v1.max() - v1.min()))

    sectors = 6 if setup == 0 else 3
    h1, w1 = z1.shape
    keep = np.ones_like(z1, dtype=bool)
    if automask:
        cx = x1 + (w1 - 1) / 2 if sectors == 6 else float(x1)
        cy = y1 + (h1 - 1) / 2
        r = min(w1, h1) / 2 if sectors == 6 else h1 / 2
        rows, cols = np.mgrid[y1:y1 + h1, x1:x1 + w1]
        px, py = cols.astype(float), (ytop - rows).astype(float)
        keep[:] = False
        for k, tri in triangles(r, spacing).items():
            if k > sectors:
                continue
            world = [(float(np.float32(cx + dx)), float(np.float32(ytop - (cy + dy)))) for dx, dy in tri]
            print('tri', k, ' '.join('%.9g %.9g' % p for p in world))
            keep |= inside(px, py, world)
    z2 = np.where(keep, z1, NO_DATA)
    z2, x2, y2 = crop(z2, x1, y1)
    valid = z2 < NO_DATA
    labels, count = ndimage.label(valid)
    sizes = ndimage.sum(valid, labels, range(1, count + 1))
    ids = [i + 1 for i in range(count) if sizes[i] >= 7]
    v2 = z2[valid]
    print('map2', x2, y2, z2.shape[1], z2.shape[0], int(v2.max() - v2.min()), len(ids))
    if len(ids) != sectors:
        return
    boxes = {}
    for i in ids:
        rr, cc = np.nonzero(labels == i)
        boxes[i] = (cc.min() + x2, rr.min() + y2, cc.max() + x2, rr.max() + y2)
    cxk = lambda i: (boxes[i][0] + boxes[i][2]) // 2
    cyk = lambda i: (boxes[i][1] + boxes[i][3]) // 2
    order = sorted(ids, key=lambda i: -cxk(i))
    order = sorted(order[:3], key=cyk) + sorted(order[3:], key=lambda i: -cyk(i))
    tilts = []
    for k, i in enumerate(order, 1):
        bx0, by0, bx1, by1 = boxes[i]
        sub = labels[by0 - y2:by1 - y2 + 1, bx0 - x2:bx1 - x2 + 1] == i
        zs = np.where(sub, z2[by0 - y2:by1 - y2 + 1, bx0 - x2:bx1 - x2 + 1], NO_DATA)
        res, c = remove(zs, 3)
        rv = res[sub].astype(float)
        tx, ty = math.atan2(c[2], pixel), math.atan2(-c[1], pixel)
        tm = math.atan2(math.hypot(c[1], c[2]), pixel)
        ta = 0.0 if tx == 0 and ty == 0 else math.atan2(ty, tx)
        tilts.append((tx, ty, tm))
        print('sector', k, int(sub.sum()), bx0, by0, bx1 - bx0 + 1, by1 - by0 + 1, int(rv.max() - rv.min()),
              '%.12g' % math.sqrt(np.mean(rv * rv)), '%.12g %.12g %.12g %.12g' % (tx, ty, tm, ta))
    print('beam %.12g' % max(t[2] for t in tilts))
    print('dihed', ' '.join('%.12g' % e for e in dihedral(tilts, sectors, n)))


if __name__ == '__main__':
    main()
