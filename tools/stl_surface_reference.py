"""Reference for the ASCII STL surface of a height map: reads an int32 map (width, height, then
row-major values, 0x7FFFFFF8 = no data), the lateral scale, height scale and height offset, and
prints the vertices numpy expects (x y z per line, three lines per facet: two facets per grid
cell with four valid corners, one through the three valid ones, counter-clockwise from +z)."""
import sys

import numpy as np

NO_DATA = 0x7FFFFFF8


def main():
    raw = np.fromfile(sys.argv[1], dtype="<i4")
    sxy, sz, z0 = (float(v) for v in sys.argv[2:5])
    w, h = int(raw[0]), int(raw[1])
    z = raw[2:].reshape(h, w).astype(np.float64)
    valid = raw[2:].reshape(h, w) < NO_DATA

    def vertex(j, i):
        return (j * sxy, i * sxy, z[i, j] * sz + z0)

    out = []
    for i in range(h - 1):
        for j in range(w - 1):
            a, b, c, d = (j, i), (j + 1, i), (j, i + 1), (j + 1, i + 1)
            ok = {k: valid[k[1], k[0]] for k in (a, b, c, d)}
            n = sum(ok.values())
            if n == 4:
                out += [a, b, c, b, d, c]
            elif n == 3:
                missing = [k for k in (a, b, c, d) if not ok[k]][0]
                out += {a: [b, d, c], b: [a, d, c], d: [a, b, c], c: [a, b, d]}[missing]
    for j, i in out:
        print("%.6f %.6f %.6f" % vertex(j, i))


if __name__ == "__main__":
    main()
