"""Reference for the gauge's surface cutting: reads two int32 height maps (width, height, then
row-major values, 0x7FFFFFF8 = no data) split at column W/2, prints for each map and half the
bounding box of its valid values (x, y, w, h), then the least-squares plane of the second map's
left half minus that of the first map's left half at every point of the left half (each rounded
half away from zero), one row per line."""
import sys

import numpy as np

NO_DATA = 0x7FFFFFF8


def load(path):
    raw = np.fromfile(path, dtype="<i4")
    w, h = int(raw[0]), int(raw[1])
    return raw[2:].reshape(h, w).astype(np.int64)


def plane(sub, x0):
    ys, xs = np.nonzero(sub < NO_DATA)
    a = np.column_stack([np.ones(len(xs)), xs + x0, ys]).astype(float)
    coef, *_ = np.linalg.lstsq(a, sub[ys, xs].astype(float), rcond=None)
    return coef


def main():
    maps = [load(p) for p in sys.argv[1:3]]
    h, w = maps[0].shape
    half = w // 2
    for z in maps:
        for x0, x1 in ((0, half), (half, w)):
            ys, xs = np.nonzero(z[:, x0:x1] < NO_DATA)
            print(x0 + xs.min(), ys.min(), xs.max() - xs.min() + 1, ys.max() - ys.min() + 1)
    yy, xx = np.mgrid[0:h, 0:half]

    def rounded(c):
        v = c[0] + c[1] * xx + c[2] * yy
        return np.sign(v) * np.floor(np.abs(v) + 0.5)

    diff = rounded(plane(maps[1][:, :half], 0)) - rounded(plane(maps[0][:, :half], 0))
    for row in diff:
        print(" ".join(str(int(v)) for v in row))


if __name__ == "__main__":
    main()
