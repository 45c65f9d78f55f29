#!/usr/bin/python3
"""scikit-image's match_template on the arrays of bench_fiducial's BM_FidMatchPattern: a 64 x 64
pattern planted at row 401, column 577 of a 1024 x 1024 map. Prints the best place (the pattern's
centre, x then y) and the median time of a call in milliseconds."""
import time

import numpy as np
from skimage.feature import match_template

r, c = np.mgrid[0:1024, 0:1024]
ground = ((r * 7919 + c * 104729) % 997).astype(np.float64)
pr, pc = np.mgrid[0:64, 0:64]
pattern = ((pr * 37 + pc * 91) % 1000 - 500).astype(np.float64)
ground[401:465, 577:641] = pattern
times = []
for _ in range(5):
    t = time.perf_counter()
    score = match_template(ground, pattern)
    times.append(time.perf_counter() - t)
i, j = np.unravel_index(np.argmax(score), score.shape)
print("x %.1f y %.1f  %.1f ms" % (j + 31.5, i + 31.5, 1000 * sorted(times)[2]))
