#!/usr/bin/python3
"""Reference values for the moving-window filter tests, computed with scipy.ndimage. Writes
tests/data/filters/filter_reference.txt:

  map NAME WIDTH HEIGHT          followed by HEIGHT lines of WIDTH integers (2147483640: no data)
  ref NAME KIND KW KH            followed by HEIGHT lines of WIDTH values ('nan': no value; three
                                 decimals where the value is not whole)

KIND is one of
  uniform    scipy.ndimage.uniform_filter of the raw values (mode 'reflect')
  median     scipy.ndimage.median_filter of the raw values (mode 'reflect')
  mean_valid the mean of the valid points of the kernel that lie inside the map: uniform_filter
             of the valid values over uniform_filter of the validity, both with mode 'constant'
  median_valid the median of the same points: generic_filter with numpy's nanmedian, the
             outside and the no-data points being NaN (median_filter cannot skip points)

Run from the repository root: /usr/bin/python3 tools/filter_reference.py
"""
import os

import numpy as np
from scipy import ndimage

NO_DATA = 0x7FFFFFF8
rng = np.random.default_rng(20261216)


def make_map(w, h, hole_fraction):
    y, x = np.mgrid[0:h, 0:w]
    z = 40 * x - 25 * y + (x - w / 2) ** 2 + rng.integers(-3000, 3001, (h, w))
    holes = rng.random((h, w)) < hole_fraction
    return z.astype(np.int64), ~holes


def write_rows(out, a, fmt):
    for row in a:
        out.write(" ".join(fmt(v) for v in row) + "\n")


def main():
    path = os.path.join("tests", "data", "filters", "filter_reference.txt")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    maps = {"full": make_map(41, 33, 0.0), "holes": make_map(37, 29, 0.15)}
    with open(path, "w") as out:
        for name, (z, valid) in maps.items():
            h, w = z.shape
            out.write(f"map {name} {w} {h}\n")
            write_rows(out, np.where(valid, z, NO_DATA), str)
        def flt(v):
            if np.isnan(v):
                return "nan"
            return str(int(v)) if v == int(v) else "%.3f" % v
        for name, (z, valid) in maps.items():
            zf = z.astype(np.float64)
            for kw, kh in ((5, 5), (3, 7), (9, 9)):
                size = (kh, kw)
                refs = {
                    "uniform": ndimage.uniform_filter(zf, size=size, mode="reflect"),
                    "median": ndimage.median_filter(zf, size=size, mode="reflect"),
                }
                vz = np.where(valid, zf, 0.0)
                vc = valid.astype(np.float64)
                s = ndimage.uniform_filter(vz, size=size, mode="constant", cval=0.0)
                n = ndimage.uniform_filter(vc, size=size, mode="constant", cval=0.0)
                with np.errstate(invalid="ignore", divide="ignore"):
                    refs["mean_valid"] = np.where(n > 1e-9, s / np.where(n > 1e-9, n, 1), np.nan)
                zn = np.where(valid, zf, np.nan)
                with np.errstate(all="ignore"):
                    import warnings

                    with warnings.catch_warnings():
                        warnings.simplefilter("ignore")
                        refs["median_valid"] = ndimage.generic_filter(
                            zn, np.nanmedian, size=size, mode="constant", cval=np.nan)
                for kind, a in refs.items():
                    out.write(f"ref {name} {kind} {kw} {kh}\n")
                    write_rows(out, a, flt)


if __name__ == "__main__":
    main()
