#!/usr/bin/python3
"""The masked runout map's trim and filter steps done by scipy, compared with the cell's map.

usage: disk_trim_filter_reference.py MAP W H PASSES MODE KIND TYPE SIZE EDGE

MAP holds two W x H int32 planes (rows top-down, 2147483640 = no data): the heights the step
starts from (the default mask already applied) and the cell's map afterwards. PASSES trim passes
over the bounding window of the valid points (MODE 0: every valid point 4-next to an invalid one
or on the window's border; MODE 1: only next to invalid points reached from beyond the window),
then the filter KIND (0 off, 1 low-pass, 2 high-pass: the heights less the low-pass) of TYPE (0 the
SIZE x SIZE average, scipy.ndimage.uniform_filter; 1 the median, scipy.ndimage.median_filter);
with EDGE the points whose window does not lie wholly on valid points lose their value.

Prints tagged lines:
  valid_mismatch n       points valid in one map and not in the other
  interior n worst       points whose window lies on valid points, and the largest difference of
                         the cell's value from scipy's there
  changed n              interior points the filter moved by more than a count (the table's
                         check that the filter acted)
"""
import sys

import numpy as np
from scipy import ndimage

from edge_blend_surface import trim

NO_DATA = 2147483640


def main(argv):
    path = argv[0]
    w, h, passes, mode, kind, ftype, size, edge = (int(v) for v in argv[1:9])
    planes = np.fromfile(path, dtype=np.int32).reshape(2, h, w)
    src, cell = planes[0].astype(np.int64), planes[1].astype(np.int64)
    valid = src != NO_DATA
    ys, xs = np.nonzero(valid)
    y0, y1, x0, x1 = ys.min(), ys.max() + 1, xs.min(), xs.max() + 1
    z = src[y0:y1, x0:x1].astype(float)
    v = trim(valid[y0:y1, x0:x1], passes, mode == 1)
    expected = v.copy()
    interior = v
    if kind:
        interior = ndimage.binary_erosion(v, np.ones((size, size), bool), border_value=0)
        zz = np.where(v, z, 0.0)
        low = ndimage.uniform_filter(zz, size) if ftype == 0 else ndimage.median_filter(zz, size)
        want = low if kind == 1 else z - low
        if edge:
            expected = interior
    else:
        want = z
    c = cell[y0:y1, x0:x1]
    got_valid = c != NO_DATA
    outside = cell.copy()
    outside[y0:y1, x0:x1] = NO_DATA
    print("valid_mismatch", int((got_valid != expected).sum() + (outside != NO_DATA).sum()))
    diff = np.abs(c[interior] - want[interior])
    print("interior", int(interior.sum()), diff.max() if diff.size else 0)
    print("changed", int((np.abs(want[interior] - z[interior]) > 1).sum()))


if __name__ == "__main__":
    main(sys.argv[1:])
