#!/usr/bin/python3
"""The mean dispersion angle of every region, from the smooth resolution's dumps, with numpy.

    dispersion_angle_check.py DIAG_DIR

Reads fda_orig_disp.dat (each point's dispersion angle in phase counts, truncated) and
fda_region_mat.dat (the region ids) and prints, for every region id present in increasing
order, the circular mean of its points' angles in radians, one a line.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from read_data_file import read  # noqa: E402

NO_DATA = 2147483640


def main():
    diag = sys.argv[1]
    angle, attrs = read(os.path.join(diag, "fda_orig_disp.dat"))
    region = read(os.path.join(diag, "fda_region_mat.dat"))[0]
    counts = {1: 32768, 2: 131072}.get(attrs["phase_res"], 4096)
    ok = (angle < NO_DATA) & (region < NO_DATA)
    a = angle.astype(float) * 2 * np.pi / counts
    for k in np.unique(region[ok]):
        pick = a[ok & (region == k)]
        print("%.9f" % np.arctan2(np.sin(pick).mean(), np.cos(pick).mean()))


if __name__ == "__main__":
    main()
