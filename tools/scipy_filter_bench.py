#!/usr/bin/python3
"""scipy.ndimage's uniform_filter and median_filter on the 1024 x 1024 map of
bench/bench_filters.cpp (circular aperture, 5 % holes), 5 x 5 and 49 x 49 kernels, for comparison
with BM_FilterAverage and BM_FilterMedian. scipy has no notion of no data: it filters the raw
values, no-data markers included, which is less work than skipping them, never more.

Run: env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 tools/scipy_filter_bench.py
"""

import numpy as np
from scipy import ndimage

from aperture_map import NO_DATA, SIDE, make_aperture_map
from bench_peer import best_ms as best



def make_map():
    return make_aperture_map()


z = make_map()
zf = z.astype(np.float64)
for k in (5, 49):
    print(f"uniform_filter {k}x{k} (float64): {best(lambda: ndimage.uniform_filter(zf, size=k), 5):9.1f} ms")
for k in (5, 49):
    runs = 3 if k < 10 else 1
    print(f"median_filter  {k}x{k} (int32):   {best(lambda: ndimage.median_filter(z, size=k), runs):9.1f} ms")
