#!/usr/bin/python3
"""Residual peak-to-valley and rms of the test map's surface removal, computed independently with
numpy least squares, for tests/data/cells/test_map_removal.txt.

Five synthetic surfaces with holes (plane, sphere, cylinder, cone, fourth order) on a 48 x 40
window at (5, 4); for each removal key the fitted surface that key removes is subtracted and the
peak-to-valley and the rms about zero of what remains are written. Keys 5 (power without tilt)
and 11 (astigmatism without power) are set through the interferometer family's mode cell. Fits are about the centre of
the data window (the bounding box of the valid points), left and top edges included:
cx = (x0 + x1) // 2, cy = (y0 + y1) // 2. The C++ test builds the same maps from the same formulas.

    /usr/bin/python3 tools/test_map_removal_reference.py > tests/data/cells/test_map_removal.txt
"""
import numpy as np

X0, Y0, W, H = 5, 4, 48, 40


def surfaces(x, y):
    return {
        "plane": 3000 + 250 * (x - 30) - 170 * (y - 22),
        "sphere": 1500 + 40 * ((x - 27) ** 2 + (y - 25) ** 2) + 60 * (x - 27),
        "cylinder": 25 * (x - 30) ** 2 - 12 * (x - 30) * (y - 20) + 5 * (y - 20) ** 2 + 100 * y,
        "cone": 800 * np.sqrt((x - 28) ** 2 + (y - 24) ** 2) + 50 * x,
        "fourth": 0.05 * (x - 29) ** 4 + 0.03 * (x - 29) ** 2 * (y - 23) ** 2 - 0.2 * (y - 23) ** 3 + 40 * x,
    }


def holes(x, y):
    return ((x - 20) ** 2 + (y - 15) ** 2 <= 16) | ((x * 7 + y * 13) % 23 == 0)


def lstsq(cols, z):
    a = np.stack(cols, axis=1)
    coef, *_ = np.linalg.lstsq(a, z, rcond=None)
    return coef


def removed_surface(key, dx, dy, z):
    """The surface the removal key takes out, evaluated at the valid points."""
    one = np.ones_like(dx)
    piston, tilt, power, astig = key & 1, key & 2, key & 4, key & 8
    if key == 8192:
        cols = [dx ** i * dy ** j for n in range(5) for j in range(n + 1) for i in [n - j]]
        return np.stack(cols, axis=1) @ lstsq(cols, z)
    if astig:
        o, cx, cy, cxy, cx2, cy2 = lstsq([one, dx, dy, dx * dy, dx * dx, dy * dy], z)
        if not power:
            m = (cx2 + cy2) / 2
            cx2, cy2 = cx2 - m, cy2 - m
        s = cxy * dx * dy + cx2 * dx * dx + cy2 * dy * dy
    elif power:
        o, cx, cy, c2 = lstsq([one, dx, dy, dx * dx + dy * dy], z)
        s = c2 * (dx * dx + dy * dy)
    elif tilt:
        o, cx, cy = lstsq([one, dx, dy], z)
        s = 0 * dx
    elif piston:
        o, cx, cy, s = z.mean(), 0.0, 0.0, 0 * dx
    else:
        return 0 * dx
    if tilt:
        s = s + cx * dx + cy * dy
    if piston:
        s = s + o
    return s


def main():
    y, x = np.mgrid[Y0:Y0 + H, X0:X0 + W]
    valid = ~holes(x, y)
    xs, ys = x[valid], y[valid]
    cx = (xs.min() + xs.max()) // 2
    cy = (ys.min() + ys.max()) // 2
    dx, dy = (xs - cx).astype(float), (ys - cy).astype(float)
    print("# surface key pv rms: residual of the removal about the data-window centre (%d, %d)" % (cx, cy))
    for name, f in surfaces(x.astype(float), y.astype(float)).items():
        z = np.floor(f + 0.5)[valid]
        for key in (0, 1, 3, 5, 7, 11, 15, 8192):
            r = z - removed_surface(key, dx, dy, z)
            print("%s %d %.6f %.6f" % (name, key, r.max() - r.min(), np.sqrt(np.mean(r * r))))


main()
