#!/usr/bin/python3
"""Golden picture of a 3-D mesh plot, worked out from the plot's rules.

The model finds the view octant from the rotated cube corners, builds the model matrix (rotations
about X, the height axis and Z, the centring translation, the height scale) and the device mapping
of the plot's cube in single precision, walks the quadrilaterals from the side opposite the
octant's corner, colours each quadrilateral's edges by its mean height through the colour table,
and fills and edges it with the z-buffered 3-D polygon model of tools/graphics_golden.py. The
result goes to tests/data/plots/mesh.txt, which tests/plots/tg_plot3d_test.cpp compares with the
library (allowing one-pixel slips of edges, the float rounding of the matrix products).

Run: /usr/bin/python3 tools/mesh_golden.py
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from graphics_golden import Model  # noqa: E402

F = np.float32
NONE = 0x7FFFFFF8
SIDE = 96
ROT = (60.0, 0.0, 30.0)  # x, y, z rotation in degrees
LO, HI, MAG = -400, 600, 0.5
BG, FILL = 1, 2
ENTRIES = [20 + k for k in range(8)]
TABLE = (HI, LO)  # table range


def fixture():
    cols, rows = 9, 7
    z = [[int(500 * math.sin(c / 2.0) * math.cos(r / 3.0) + 20 * c - 10 * r) for c in range(cols)] for r in range(rows)]
    z[3][4] = NONE
    return z


def identity():
    return [F(1) if i % 5 == 0 else F(0) for i in range(16)]


def multiply(a, b):
    t = [F(0)] * 16
    for i in range(4):
        for j in range(4):
            v = F(a[4 * i] * b[j])
            v = F(v + F(a[4 * i + 1] * b[4 + j]))
            v = F(v + F(a[4 * i + 2] * b[8 + j]))
            v = F(v + F(a[4 * i + 3] * b[12 + j]))
            t[4 * i + j] = v
    return t


def rotation(axis, degrees):
    angle = F(float(F(degrees)) * 3.141592653589793 / 180)
    c, s = F(math.cos(float(angle))), F(math.sin(float(angle)))
    m = identity()
    if axis == 'X':
        m[5], m[6], m[9], m[10] = c, F(-s), s, c
    elif axis == 'Y':
        m[0], m[2], m[8], m[10] = c, s, F(-s), c
    else:
        m[0], m[1], m[4], m[5] = c, F(-s), s, c
    return m


def apply(m, x, y, z):
    x, y, z = F(x), F(y), F(z)
    X = F(F(x * m[0]) + F(y * m[4]))
    Y = F(F(x * m[1]) + F(y * m[5]))
    Z = F(F(x * m[2]) + F(y * m[6]))
    X, Y, Z = F(X + F(z * m[8])), F(Y + F(z * m[9])), F(Z + F(z * m[10]))
    return F(X + m[12]), F(Y + m[13]), F(Z + m[14])


def to_px(v):
    return int(float(F(v + F(0.25))))


def octant(rot):
    corners = [(-1, -1, -1), (1, -1, -1), (1, 1, -1), (-1, 1, -1), (-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]
    best, found = F(2), 1
    for k, p in enumerate(corners):
        z = apply(rot, *p)[2]
        if z < best:
            best, found = z, k + 1
    return found


def order(o, rows, cols):
    """Quadrilaterals (row, column) from the far side to the octant's corner."""
    rows_outer = o in (1, 4, 6, 7)
    up = {2: (True, False), 3: (True, False), 5: (False, True), 8: (False, True),
          6: (True, True), 7: (True, True)}.get(o, (False, False))
    n_out, n_in = (rows, cols) if rows_outer else (cols, rows)
    for i in range(n_out):
        a = i if up[0] else n_out - 1 - i
        for j in range(n_in):
            b = j if up[1] else n_in - 1 - j
            yield (a, b) if rows_outer else (b, a)


def main():
    z = fixture()
    R, C = len(z), len(z[0])
    T = max(C, R)
    rot = multiply(rotation('Z', ROT[1]), multiply(rotation('Y', ROT[2]), rotation('X', ROT[0])))
    o = octant(rot)
    rng = float(HI) - LO
    u = F(float(F(MAG)) * T / rng)
    trans = identity()
    trans[12], trans[13], trans[14] = F(-F(C) / F(2)), F(-u * F(LO + rng / 2)), F(-F(R) / F(2))
    scale = identity()
    scale[5] = u
    model = multiply(scale, multiply(trans, rot))
    e = F(math.sqrt(3.0 * T * T) / 2.4)
    d = F(e - F(-e))
    sx = F(F(SIDE) / d)
    dev = identity()
    dev[0], dev[5], dev[10] = sx, sx, F(F(4 * SIDE) / d)
    dev[12] = F(F(0) - F(F(-e) * sx))
    dev[13] = F(-F(F(-e) * sx))
    dev[14] = F(F(100) - F(F(-e) * dev[10]))
    full = multiply(model, dev)
    m = Model(SIDE, SIDE)
    m.run('fill', [BG])
    m.fcolor = FILL
    rows = list(reversed(z))
    last = None
    count = len(ENTRIES)
    for r, c in order(o, R - 1, C - 1):
        a, b, cc, dd = rows[r][c], rows[r][c + 1], rows[r + 1][c + 1], rows[r + 1][c]
        if NONE in (a, b, cc, dd):
            continue
        mean = int((a + b + cc + dd) / 4)
        k = min(max((mean - TABLE[1]) * count // (TABLE[0] - TABLE[1] + 1), 0), count - 1)
        if k != last:
            m.pcolor = ENTRIES[k]
            last = k
        verts = [(c, a, r), (c + 1, b, r), (c + 1, cc, r + 1), (c, dd, r + 1)]
        poly = [tuple(to_px(v) for v in apply(full, *p)) for p in verts]
        m.fill3d(poly, 3)
    lines = ['mesh %d %d %d %r %r %r %d %d %r' % (C, R, SIDE, ROT[0], ROT[1], ROT[2], LO, HI, MAG)]
    lines += [' '.join('N' if v == NONE else str(v) for v in row) for row in z]
    lines.append('table ' + ' '.join(map(str, ENTRIES)))
    lines += [' '.join('%02x' % v for v in row) for row in m.px]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'plots', 'mesh.txt')
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    print('octant', o)


if __name__ == '__main__':
    main()
