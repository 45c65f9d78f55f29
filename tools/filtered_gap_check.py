#!/usr/bin/python3
"""Checks the filtered-gap diagnostics of region 0 with numpy.

    filtered_gap_check.py DIAG_DIR ROW0 ROW1 COL0 COL1

Prints, over rows ROW0..ROW1 and columns COL0..COL1 (inclusive): the mean gap of the whole map
(the circular mean of fda0_gap_orig.dat, counts), the smallest filtered uncertainty there, the
largest distance of the gap before connection (fda0_gap_wgt_fix.dat) from that mean, and the
largest distance of the final gap (fda0_gap_finial.dat) from the fitted one (fda0_gap_fit.dat);
then, over the whole map, the mean final gap and the mean of the unwrapped phase height
(fda0_high_unwrap.dat) less the normal height plus gap (fda0_norm_w_gap.dat).
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from read_data_file import read  # noqa: E402

NO_DATA = 2147483640


def load(diag, name):
    phase, attrs = read(os.path.join(diag, name))
    m = phase.astype(float)
    m[phase >= NO_DATA] = np.nan
    return m, attrs


def main():
    diag = sys.argv[1]
    r0, r1, c0, c1 = (int(a) for a in sys.argv[2:6])
    gap, attrs = load(diag, "fda0_gap_orig.dat")
    counts = {1: 32768, 2: 131072}.get(attrs["phase_res"], 4096)
    a = gap[~np.isnan(gap)] * 2 * np.pi / counts
    g = np.arctan2(np.sin(a).sum(), np.cos(a).sum()) * counts / (2 * np.pi)
    block = (slice(r0, r1 + 1), slice(c0, c1 + 1))
    uncert = load(diag, "fda0_uncert_filter.dat")[0][block]
    fixed = load(diag, "fda0_gap_wgt_fix.dat")[0][block]
    final = load(diag, "fda0_gap_finial.dat")[0][block]
    fit = load(diag, "fda0_gap_fit.dat")[0][block]
    print("%.3f %d %.3f %.3f" % (g, np.nanmin(uncert), np.max(np.abs(fixed - g)), np.max(np.abs(final - fit))))
    whole = load(diag, "fda0_gap_finial.dat")[0]
    left = load(diag, "fda0_high_unwrap.dat")[0] - load(diag, "fda0_norm_w_gap.dat")[0]
    print("%.6f %.6f" % (np.nanmean(whole), np.nanmean(left)))


if __name__ == "__main__":
    main()
