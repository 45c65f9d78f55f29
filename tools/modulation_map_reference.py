#!/usr/bin/python3
"""Reference modulation maps of phase-shifted frames (tests/analysis image contrast).

CASE holds int32 elem_size (1 or 2), limit (a value takes part below it), width, height (of the
planes as stored), buckets, first, and the map's window x, y, w, h within the planes; then the
buckets as height x width planes of uint8 or uint16. The four frames are first + 0..3, or first +
0, 2, 4, 6 when ten or more buckets are stored. Prints the map row by row: trunc(131070 sqrt((I0 -
I2)^2 + (I1 - I3)^2) / (I0 + I1 + I2 + I3)), or X where a value reaches the limit or the sum is 0.
"""
import struct
import sys

import numpy as np

raw = open(sys.argv[1], "rb").read()
es, limit, w, h, nb, first, x, y, mw, mh = struct.unpack_from("<10i", raw, 0)
planes = np.frombuffer(raw, "<u1" if es == 1 else "<u2", nb * w * h, 40).reshape(nb, h, w).astype(np.float64)
step = 2 if nb >= 10 else 1
I = planes[[first + k * step for k in range(4)], y:y + mh, x:x + mw]
s = I.sum(0)
bad = (I >= limit).any(0) | (s == 0)
with np.errstate(invalid="ignore", divide="ignore"):
    m = np.trunc(131070 * np.sqrt((I[0] - I[2]) ** 2 + (I[1] - I[3]) ** 2) / np.where(bad, 1, s))
for r in range(mh):
    print(" ".join("X" if bad[r, c] else str(int(m[r, c])) for c in range(mw)))
