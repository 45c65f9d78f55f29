#!/usr/bin/python3
"""Reference values for the radius slide map tests, computed with numpy.

Reads one int32 map (little endian, row by row, no data 0x7FFFFFF8 and above), crops it to the
bounding box of its valid points and prints
  <confocal power> <confocal error> <catseye power> <catseye error> <radius> <residual PV>
  <points> <confocal astigmatism>
Powers and PV in map counts, errors and radius in metres. Fits are least squares about the crop's
centre ((w - 1) >> 1, (h - 1) >> 1) in pixels: the sphere (1, y, x, x^2 + y^2), removed rounded
half away from zero, and the cylinder (1, y, x, xy, y^2, x^2), whose astigmatism is
sqrt((x2 - y2)^2 + xy^2) R^2 at the farthest valid point's distance R. The focus error of a sag P
(metres) for an f-number n is P / (1 - sqrt(1 - 1 / (4 n^2))).

Run: /usr/bin/python3 tools/radius_slide_reference.py MAP WIDTH HEIGHT FNUMBER DIAMETER SLIDE
         METRES_PER_COUNT CATSEYE_RADIUS CATSEYE_X2Y2
"""
import math
import sys

import numpy as np

NO_DATA = 0x7FFFFFF8


def rounded(s):
    return np.sign(s) * np.floor(np.abs(s) + 0.5)


def focus_error(p, n):
    return p / (1 - math.sqrt(1 - 1 / (4 * n * n)))


def main():
    path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    n, diam, slide, per_count, r_cat, c_cat = (float(a) for a in sys.argv[4:10])
    z = np.fromfile(path, '<i4').reshape(h, w).astype(np.int64)
    rows = np.nonzero((z < NO_DATA).any(axis=1))[0]
    cols = np.nonzero((z < NO_DATA).any(axis=0))[0]
    z = z[rows[0]:rows[-1] + 1, cols[0]:cols[-1] + 1]
    h, w = z.shape
    valid = z < NO_DATA
    cx, cy = (w - 1) >> 1, (h - 1) >> 1
    rr, cc = np.nonzero(valid)
    dx, dy = (cc - cx).astype(float), (rr - cy).astype(float)
    v = z[valid].astype(float)
    one = np.ones_like(dx)

    def fit(columns):
        A = np.stack(columns, axis=1)
        c = np.linalg.lstsq(A, v, rcond=None)[0]
        return c, A @ c

    cyl, _ = fit([one, dy, dx, dx * dy, dy * dy, dx * dx])
    sph, s = fit([one, dy, dx, dx * dx + dy * dy])
    res = v - rounded(s)
    radius2 = float(np.max(dx * dx + dy * dy))
    conf_power = sph[3] * radius2
    q = abs(slide) / diam
    conf_error = focus_error(conf_power * per_count, max(q, n))
    cat_power = c_cat * r_cat * r_cat
    cat_error = focus_error(cat_power * per_count, n)
    astig = math.hypot(cyl[5] - cyl[4], cyl[3]) * radius2
    print(' '.join('%.12g' % x for x in (conf_power, conf_error, cat_power, cat_error,
                                         slide + conf_error - cat_error, res.max() - res.min(),
                                         len(v), astig)))


if __name__ == '__main__':
    main()
