#!/usr/bin/env python3
"""Outside reference of one multi-test node's segmentation, written with numpy alone.

The case file holds the source map, the test mask and the reference mask (or "none"), and the
removal: "plane" (least squares over the reference area, else over the test area) or "none".

  W H            then H rows of W heights, "x" for no data
  test           then H rows of W 0/1
  ref | none     then (for ref) H rows of W 0/1
  plane | none

Printed: the test area's data window (x y w h), its heights after the removal row by row ("nan"
where there is none), then its peak-to-valley, its rms about the mean and its rms about zero; then the reference's
peak-to-valley (or "none").
"""
import sys

import numpy as np


def read_grid(lines, w, h, conv):
    return np.array([[conv(t) for t in lines.pop(0).split()] for _ in range(h)])


def main(path):
    lines = [l for l in open(path).read().split("\n") if l.strip()]
    w, h = map(int, lines.pop(0).split())
    z = read_grid(lines, w, h, lambda t: np.nan if t == "x" else float(t))
    assert lines.pop(0) == "test"
    tm = read_grid(lines, w, h, int).astype(bool)
    kind = lines.pop(0)
    rm = read_grid(lines, w, h, int).astype(bool) if kind == "ref" else None
    removal = lines.pop(0)
    yy, xx = np.mgrid[0:h, 0:w]
    valid = ~np.isnan(z)
    test = tm & valid
    ref = rm & valid if rm is not None else None
    fit_on = ref if ref is not None else test
    if removal == "plane":
        a = np.column_stack([np.ones(fit_on.sum()), xx[fit_on], yy[fit_on]])
        coef, *_ = np.linalg.lstsq(a, z[fit_on], rcond=None)
        surface = coef[0] + coef[1] * xx + coef[2] * yy
    else:
        surface = np.zeros(z.shape)
    out = z - surface
    ys, xs = np.nonzero(test)
    x0, x1, y0, y1 = xs.min(), xs.max(), ys.min(), ys.max()
    print(x0, y0, x1 - x0 + 1, y1 - y0 + 1)
    for y in range(y0, y1 + 1):
        print(" ".join(("%.3f" % out[y, x]) if test[y, x] else "nan" for x in range(x0, x1 + 1)))
    t = out[test]
    print("%.3f %.4f %.4f" % (t.max() - t.min(), np.sqrt(np.mean((t - t.mean()) ** 2)), np.sqrt(np.mean(t ** 2))))
    if ref is not None:
        r = out[ref]
        print("%.3f" % (r.max() - r.min()))
    else:
        print("none")


if __name__ == "__main__":
    main(sys.argv[1])
