#!/usr/bin/python3
"""Reference bad-pixel classification of a dark stack (tests/analysis camera pixel statistics).

CASE holds int32 elem_size (1 or 2), elem_res, width, height, buckets, then the buckets as height x
width planes of uint8 or uint16. Per pixel: lowest, highest and mean over the stack (the mean
negated when lowest is 0 or highest is full = 2^res - 1). More than 0.05 % of the pixels with
lowest 0 or highest full: only SATURATED (0x2) is flagged. Otherwise the ranges highest - lowest of
the other pixels and the positive means give mean and sample deviation (float32 values, as the
camera code keeps them), limits [max(0, m - 6 s), min(full, m + 6 s)] for the range (0x10 below,
0x20 above) and [max(0, m - 6 s), min(full, m + 9 s)] for the mean (0x100 below when positive,
0x200 above), 0x1 for lowest 0, 0x2 for highest full. Prints "stats mm sm mr sr" and one line
"x y flags" per bad pixel, row-major.
"""
import struct
import sys

import numpy as np

raw = open(sys.argv[1], "rb").read()
es, res, w, h, nb = struct.unpack_from("<5i", raw, 0)
stack = np.frombuffer(raw, "<u1" if es == 1 else "<u2", nb * w * h, 20).reshape(nb, h, w).astype(np.int64)
full = 2 ** res - 1
lo, hi = stack.min(0), stack.max(0)
mean = (stack.sum(0) / nb).astype(np.float32)
mean = np.where((lo != 0) & (hi != full), mean, -mean)
n = w * h
clip0, sat = (lo == 0).sum(), (hi == full).sum()
flags = np.zeros((h, w), np.int64)
mm = sm = mr = sr = 0.0
if not (clip0 > 0.0005 * n or sat > 0.0005 * n):
    ok = (lo != 0) & (hi != full)
    rng = np.where(ok, (hi - lo).astype(np.float32), np.float32(3.4028235e38))
    r = rng[(rng > 0) & (rng < np.float32(3.4028235e38))].astype(np.float64)
    m = mean[(mean > 0) & (mean < np.float32(3.4028235e38))].astype(np.float64)
    mr, sr = r.mean(), r.std(ddof=1)
    mm, sm = m.mean(), m.std(ddof=1)
    r_lo, r_hi = max(0, mr - 6 * sr), min(full, mr + 6 * sr)
    m_lo, m_hi = max(0, mm - 6 * sm), min(full, mm + 9 * sm)
    flags |= np.where(rng < r_lo, 0x10, np.where((rng > r_hi) & (rng != np.float32(3.4028235e38)), 0x20, 0))
    flags |= np.where((mean < m_lo) & (mean > 0), 0x100, np.where(mean > m_hi, 0x200, 0))
    flags |= np.where(lo == 0, 0x1, 0)
flags |= np.where(hi >= full, 0x2, 0)
print("stats %.6f %.6f %.6f %.6f" % (mm, sm, mr, sr))
for y, x in zip(*np.nonzero(flags)):
    print(x, y, flags[y, x])
