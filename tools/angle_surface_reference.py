#!/usr/bin/python3
"""Reference values for the angle surface map tests, computed with numpy.

Reads one int32 map (little endian, row by row, no data 0x7FFFFFF8 and above) whose window starts
at the camera origin, crops it to the bounding box of its valid points and prints three lines:
  <centre x> <centre y> <radius>
  <plane: offset x y> <sphere: offset x y x2y2> <cylinder: offset x y xy x2 y2>
  <peak-to-valley of the residual after removing nothing, the mean, the plane, the sphere, the cylinder>
Fits are least squares about the crop's centre ((w - 1) >> 1, (h - 1) >> 1), turned to world y
orientation for a camera HEIGHT rows high: y terms negated, the centre's y at HEIGHT - 1 - y. The
radius is the largest distance of a valid point from that centre. Removed fits are rounded half
away from zero.

Run: /usr/bin/python3 tools/angle_surface_reference.py MAP WIDTH HEIGHT CAMERA_HEIGHT
"""
import sys

import numpy as np

NO_DATA = 0x7FFFFFF8


def rounded(s):
    return np.sign(s) * np.floor(np.abs(s) + 0.5)


def main():
    path, w, h, camera = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    z = np.fromfile(path, '<i4').reshape(h, w).astype(np.int64)
    rows = np.nonzero((z < NO_DATA).any(axis=1))[0]
    cols = np.nonzero((z < NO_DATA).any(axis=0))[0]
    z = z[rows[0]:rows[-1] + 1, cols[0]:cols[-1] + 1]
    ch, cw = z.shape
    valid = z < NO_DATA
    cx, cy = (cw - 1) >> 1, (ch - 1) >> 1
    rr, cc = np.nonzero(valid)
    dx, dy = (cc - cx).astype(float), (rr - cy).astype(float)
    v = z[valid].astype(float)
    one = np.ones_like(dx)

    def fit(columns):
        a = np.stack(columns, axis=1)
        c = np.linalg.lstsq(a, v, rcond=None)[0]
        return c, a @ c

    pln, p = fit([one, dx, dy])
    sph, s = fit([one, dx, dy, dx * dx + dy * dy])
    cyl, c = fit([one, dx, dy, dx * dy, dx * dx, dy * dy])
    mean = v.mean()
    radius = float(np.sqrt(np.max(dx * dx + dy * dy)))
    print(cols[0] + cx, camera - 1 - (rows[0] + cy), repr(radius))
    world = [pln[0], pln[1], -pln[2], sph[0], sph[1], -sph[2], sph[3],
             cyl[0], cyl[1], -cyl[2], -cyl[3], cyl[4], cyl[5]]
    print(' '.join(repr(float(x)) for x in world))
    pvs = []
    for surface in (np.zeros_like(v), np.full_like(v, mean), p, s, c):
        r = v - rounded(surface)
        pvs.append(float(r.max() - r.min()))
    print(' '.join(repr(x) for x in pvs))


if __name__ == '__main__':
    main()
