"""The raised-region centre of a height map, the numpy/scipy way.

Arguments: the map file (int32 little-endian rows, top row first), its window x y width height,
the low clip (or "none") and the connectivity (4 or 8). Prints the centre x y in camera pixels
(column and row plus the window origin), or "error" when the clip leaves nothing.
A second form, "time" with the same arguments and a repeat count, prints the seconds per run."""
import sys
import time

import numpy as np
from scipy import ndimage

NO_DATA = 0x7FFFFFF8


def centre(z, clip, conn):
    valid = z < NO_DATA
    h, w = z.shape
    yy, xx = np.mgrid[0:h, 0:w]
    a = np.column_stack([np.ones(valid.sum()), xx[valid], yy[valid]])
    coef = np.linalg.lstsq(a, z[valid].astype(np.float64), rcond=None)[0]
    flat = z.astype(np.float64) - (coef[0] + coef[1] * xx + coef[2] * yy)
    keep = valid.copy()
    if clip is not None and clip > flat[valid].min():
        keep &= flat >= np.trunc(clip)
    structure = ndimage.generate_binary_structure(2, 1 if conn == 4 else 2)
    labels, n = ndimage.label(keep, structure=structure)
    if n == 0:
        return None
    sizes = ndimage.sum(keep, labels, range(1, n + 1))
    region = labels == (1 + int(np.argmax(sizes)))
    region = ndimage.binary_fill_holes(region)
    cy, cx = ndimage.center_of_mass(region)
    return cx, cy


def main():
    timing = sys.argv[1] == "time"
    args = sys.argv[2:] if timing else sys.argv[1:]
    path, x0, y0, w, h = args[0], *map(int, args[1:5])
    clip = None if args[5] == "none" else float(args[5])
    conn = int(args[6])
    z = np.fromfile(path, dtype="<i4").reshape(h, w)
    if timing:
        n = int(args[7])
        centre(z, clip, conn)
        t = time.perf_counter()
        for _ in range(n):
            centre(z, clip, conn)
        print("%.9f" % ((time.perf_counter() - t) / n))
        return
    c = centre(z, clip, conn)
    print("error" if c is None else "%.9f %.9f" % (c[0] + x0, c[1] + y0))


main()
