#!/usr/bin/python3
"""The vision export of bench/bench_vision_export.cpp done with numpy on the same 2048 x 2048 map:
the levels leaving 5 % of the valid points above and below (percentiles), the scaling to 0..250,
the clipping and the conversion to 8 bits, for comparison with BM_VisionExport.

Run: env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 tools/numpy_vision_export_bench.py
"""
import numpy as np

from aperture_map import NO_DATA, make_aperture_map
from numpy_stats_bench import best_of

SIDE = 2048


def main():
    z = make_aperture_map(side=SIDE)

    def export():
        ok = z < NO_DATA
        lo, hi = np.percentile(z[ok], [5, 95])
        s = np.floor(250.0 / (hi - lo) * (z - lo))
        return np.where(~ok | (z < lo), 0, np.where(z > hi, 250, s)).astype(np.uint8)

    print("numpy %s, map %d x %d: export %.2f ms" % (np.__version__, SIDE, SIDE, best_of(export)))


if __name__ == "__main__":
    main()
