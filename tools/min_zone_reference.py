#!/usr/bin/python3
"""Reference flatness of the minimum-zone test maps: the minimum zone between two parallel planes
by linear programming (scipy.optimize.linprog: least t with 0 <= z - a x - b y - c <= t over the
valid points), its width then taken along the planes' normal with the test's scales. The program is
posed in pixels and counts: in metres the widths of small maps (some hundred nanometres) fall to
the order of the solver's feasibility tolerance (1e-7), and its zone comes out narrower than any
the points allow. The maps are made as in the test: a 32-bit hash h of (x, y, seed) gives noise and
holes."""
import numpy as np
from scipy.optimize import linprog

M = 0xFFFFFFFF
LATERAL, HEIGHT = 1e-5, 1e-9


def h(x, y, s):
    return (((x * 73856093) & M) ^ ((y * 19349663) & M) ^ ((s * 83492791) & M)) & 0xFFFF


def points(kind, w, hgt, x0, y0, seed):
    pts = []
    for r in range(hgt):
        for c in range(w):
            x, y = x0 + c, y0 + r
            v = h(x, y, seed)
            if kind == "noise":
                if v % 10 == 0:
                    continue
                z = v - 32768 + 3 * x - 2 * y
            elif kind == "steep":
                if v % 10 == 0:
                    continue
                z = v % 500 + 1000 * x + 500 * y
            elif kind == "bowl":
                if v % 17 == 0:
                    continue
                z = ((x - 25) ** 2 + (y - 25) ** 2) * 4 + 7 * x + v % 200
            elif kind == "tilted bowl":  # the map of the ISO flatness group's test
                if v % 17 == 0:
                    continue
                z = ((x - 20) ** 2 + (y - 20) ** 2) * 4 + 7 * x - 5 * y + v % 200
            else:  # "ramp": an exact tilted plane
                z = 1000 + 6 * x - 4 * y
            pts.append((x, y, z))
    return pts


def zone(pts):
    p = np.array(pts, float)
    x, y, z = p[:, 0], p[:, 1], p[:, 2] - p[:, 2].min()
    one = np.ones_like(x)
    # Unknowns a, b, c, t: z - a x - b y - c >= 0 and z - a x - b y - c - t <= 0.
    A = np.r_[np.c_[x, y, one, 0 * one], np.c_[-x, -y, -one, -one]]
    b = np.r_[z, -z]
    r = linprog([0, 0, 0, 1], A_ub=A, b_ub=b, bounds=[(None, None)] * 3 + [(0, None)], method="highs")
    a, bb, c, t = r.x
    d = z - a * x - bb * y
    s = HEIGHT / LATERAL
    return (d.max() - d.min()) / np.sqrt(1 + (a * s) ** 2 + (bb * s) ** 2), a, bb


CASES = {
    "noise 40 x 30": points("noise", 40, 30, 3, 5, 1),
    "bowl 50 x 50": points("bowl", 50, 50, 0, 0, 2),
    "steep 16 x 12": points("steep", 16, 12, 0, 0, 2),
    "tilted bowl": points("tilted bowl", 40, 40, 0, 0, 7),
    # Large enough that the coarse search reads every second point.
    "noise 440 x 330": points("noise", 440, 330, 0, 0, 5),
    "two maps": points("noise", 24, 20, 2, 2, 3) + [(x, y, z + 70000 + 5 * x) for x, y, z in points("noise", 24, 20, 2, 2, 4)],
}
for name, pts in CASES.items():
    w, a, b = zone(pts)
    print(f"{name:14s} flatness {w:.6f} counts  slopes {a:.6f} {b:.6f}  points {len(pts)}")
