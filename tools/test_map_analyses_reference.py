#!/usr/bin/python3
"""Reference values for the test map's probability and averaged-spectrum analyses, computed with
numpy and scipy. Writes tests/data/cells/test_map_analyses.txt, one item per line:

  map W H v...          a W x H map (rows of W), 2147483640 = no data: a two-process surface whose
                        heights on the normal-probability scale s follow a plateau line of slope
                        -PLATEAU counts per unit s and a valley line of slope -VALLEY, joined
                        smoothly where the lines cross at s = KNEE (heights at evenly spaced
                        probabilities, scattered over the map), with a few holes, some of them
                        at row and column ends
  plateau S, valley S   the two slopes (counts per unit s)
  share F               the normal probability of the knee, Phi(KNEE)
  prob s z              the probability curve: at normal deviate s, the height z (counts from the
                        peak) that a fraction Phi(s) of the valid heights lies at or above
                        (numpy quantile, scipy.stats.norm)
  psdx k x y, psdy k x y
                        the averaged power spectral density of the rows (columns) at bin k: each
                        profile's valid span S (first to last point with data, holes as 0) padded
                        with zeros to N = the next power of two, P = |X|^2 of numpy's FFT, bins
                        1 .. N/2 - 1 with x = k S / (N L) and y = (P / M + 1) h^2 4 p L / S^2 (M the
                        bin count, L the profile length, h = HEIGHT_FACTOR, p = PIXEL_UM), summed
                        and divided by the number of profiles

The C++ test reads the map from the file, gives the test map a lateral resolution of PIXEL_UM
micrometres and heights of HEIGHT_FACTOR Angstroms a count, and compares.

Run from the repository root: /usr/bin/python3 tools/test_map_analyses_reference.py
"""
import os

import numpy as np
from scipy.stats import norm

NO_DATA = 2147483640
W, H = 64, 48
PLATEAU, VALLEY, KNEE, JOIN = 1000.0, 4000.0, 1.0, 0.12
PIXEL_UM = 2.0
HEIGHT_FACTOR = 10.0

rng = np.random.default_rng(20261218)
n = W * H
holes = np.zeros(n, bool)
holes[rng.choice(n, 60, replace=False)] = True
grid = holes.reshape(H, W)
grid[5, :3] = True  # a row starting late
grid[9, -2:] = True  # a row ending early
grid[:4, 7] = True  # a column starting late
holes = grid.ravel()
valid = ~holes
count = int(valid.sum())
s = norm.ppf((np.arange(count) + 0.5) / count)
heights = -PLATEAU * s - (VALLEY - PLATEAU) * JOIN * np.log1p(np.exp((s - KNEE) / JOIN))
z = np.full(n, NO_DATA, np.int64)
z[valid] = rng.permutation(np.rint(heights + 20000).astype(np.int64))
m = z.reshape(H, W)

lines = ["map %d %d %s" % (W, H, " ".join(str(v) for v in m.ravel()))]
lines.append("plateau %.6f" % PLATEAU)
lines.append("valley %.6f" % VALLEY)
lines.append("share %.6f" % norm.cdf(KNEE))

heights = z[valid]
peak = heights.max()
for sigma in np.arange(-2.5, 2.5001, 0.25):
    lines.append("prob %.2f %.4f" % (sigma, np.quantile(heights, 1 - norm.cdf(sigma)) - peak))


def average_psd(profiles):
    total = None
    for p in profiles:
        L = len(p)
        idx = np.nonzero(p != NO_DATA)[0]
        first, last = idx[0], idx[-1]
        span = last - first + 1
        N = 1 << int(np.ceil(np.log2(span)))
        x = np.zeros(N)
        seg = p[first : last + 1].astype(float)
        seg[p[first : last + 1] == NO_DATA] = 0
        x[:span] = seg
        P = np.abs(np.fft.fft(x)) ** 2
        k = np.arange(1, N // 2)
        M = len(k)
        fx = k * span / (N * L)
        fy = (P[k] / M + 1) * HEIGHT_FACTOR**2 * 4 * PIXEL_UM * L / span**2
        if total is None:
            total = np.zeros((M, 2))
        total[:, 0] += fx[: len(total)]
        total[:, 1] += fy[: len(total)]
    return total / len(profiles)


for name, profiles in (("psdx", list(m)), ("psdy", list(m.T))):
    for k, (fx, fy) in enumerate(average_psd(profiles)):
        lines.append("%s %d %.8g %.8g" % (name, k, fx, fy))

path = os.path.join("tests", "data", "cells", "test_map_analyses.txt")
with open(path, "w") as f:
    f.write("\n".join(lines) + "\n")
