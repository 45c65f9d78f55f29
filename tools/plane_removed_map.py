#!/usr/bin/python3
"""A camera-sized height map (counts) with its least-squares plane taken out, worked out with numpy,
as tools/fc_plot_reference.py reads a map: little-endian int32, rows top-down, no data 0x7FFFFFF8.

    truth W H heights.f64 out.i32
        the heights (float64, NaN where the map has no data) minus their plane, rounded;
    homogeneity W H n F.i32 R.i32 T.i32 C.i32 out.i32
        the index homogeneity -T + n (F + R - C) of the front (F), back seen through the plate (R),
        thickness (T) and empty-cavity (C) maps, rounded, where all four have data, then minus its
        plane and rounded again.

The plane z = c0 + c1 x + c2 y is numpy's least-squares solution over the points with data.
"""
import sys

import numpy as np

NONE = 0x7FFFFFF8


def read_i32(path, w, h):
    v = np.fromfile(path, dtype="<i4").astype(np.float64).reshape(h, w)
    v[v >= NONE] = np.nan
    return v


def without_plane(z):
    h, w = z.shape
    y, x = np.mgrid[0:h, 0:w]
    ok = np.isfinite(z)
    a = np.column_stack([np.ones(ok.sum()), x[ok], y[ok]])
    c, *_ = np.linalg.lstsq(a, z[ok], rcond=None)
    return z - (c[0] + c[1] * x + c[2] * y)


def write(z, path):
    out = np.full(z.shape, NONE, dtype=np.int64)
    ok = np.isfinite(z)
    out[ok] = np.rint(z[ok]).astype(np.int64)
    out.astype("<i4").tofile(path)


def main():
    mode, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    if mode == "truth":
        z = np.fromfile(sys.argv[4], dtype="<f8").reshape(h, w)
        write(without_plane(z), sys.argv[5])
    elif mode == "homogeneity":
        n = float(sys.argv[4])
        f, r, t, c = (read_i32(p, w, h) for p in sys.argv[5:9])
        hom = np.rint(-t + n * (f + r - c))
        write(without_plane(hom), sys.argv[9])
    else:
        raise SystemExit("mode: truth or homogeneity")


if __name__ == "__main__":
    main()
