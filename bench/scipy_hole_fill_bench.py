#!/usr/bin/python3
"""numpy/scipy filling the holes of the 1024 x 1024 aperture map as mt_fill_data_holes does, timed
in the same run as bench_fits' BM_FillHoles and BM_FillHolesAfterTrim, with the ratios.

  single    a hole between two valid neighbours of its row, then of its column, takes their mean
  diagonal  a hole between two valid opposite corners (the other two invalid), row by row
  regions   scipy.ndimage.label of what is still invalid (4-connected), largest first
  fits      each region but the one spanning the window: a least-squares cylinder (numpy.linalg.lstsq
            on 1, y, x, xy, y^2, x^2) over the valid points of a frame around it, its values
            written into the region; a single point takes the frame's mean

The map as made, and as the sphere removal and one trimming pass leave it (here a least-squares
sphere removed and scipy.ndimage.binary_erosion with the 4-neighbour cross): the trim grows the
scattered holes into small regions, each filled from a fit. Both sides pinned to one core, the best
of several rounds, in CPU time. BM_FillHoles also copies the 4 MB map back each time; the peer is given its
copy untimed.

Run from the repository root after scripts/build release:
  env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE OPENBLAS_NUM_THREADS=1 /usr/bin/python3 bench/scipy_hole_fill_bench.py
"""
import argparse
import os
import sys
import time

import numpy as np
import scipy.ndimage as ndi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from aperture_map import NO_DATA, make_aperture_map  # noqa: E402
from opencv_hot_kernels_bench import ours  # noqa: E402


def mean2(a, b):
    return np.trunc((a.astype(np.int64) + b) / 2).astype(np.int64)


def fill_between(z, step_axis):
    """One straight pass over rows/columns 1 .. n-2; filled points never serve (numpy reads the
    values as they were)."""
    c = z[1:-1, 1:-1]
    if step_axis == 1:
        a, b = z[1:-1, :-2], z[1:-1, 2:]
    else:
        a, b = z[:-2, 1:-1], z[2:, 1:-1]
    fill = (c == NO_DATA) & (a < NO_DATA) & (b < NO_DATA)
    c[fill] = mean2(a[fill], b[fill])


def fill_diagonal(z):
    for r in range(1, z.shape[0] - 1):
        up, row, down = z[r - 1], z[r, 1:-1], z[r + 1]
        ul, ur, ll, lr = up[:-2] < NO_DATA, up[2:] < NO_DATA, down[:-2] < NO_DATA, down[2:] < NO_DATA
        hole = row == NO_DATA
        rising = hole & ur & ll & ~ul & ~lr
        falling = hole & ul & lr & ~ur & ~ll
        row[rising] = mean2(up[2:][rising], down[:-2][rising])
        row[falling] = mean2(up[:-2][falling], down[2:][falling])


def fill_holes(z):
    h, w = z.shape
    fill_between(z, 1)
    fill_between(z, 0)
    fill_diagonal(z)
    labels, n = ndi.label(z >= NO_DATA)
    if n == 0:
        return
    sizes = np.bincount(labels.ravel())[1:]
    boxes = ndi.find_objects(labels)
    for k in np.argsort(-sizes, kind="stable"):
        sy, sx = boxes[k]
        if sy.start == 0 and sx.start == 0 and sy.stop == h and sx.stop == w:
            continue
        y0, x0 = max(sy.start - 1, 0), max(sx.start - 1, 0)
        y1, x1 = min(sy.stop + 3, h - 2), min(sx.stop + 3, w - 2)
        frame = z[y0:y1, x0:x1]
        region = labels[sy, sx] == k + 1
        ok = frame < NO_DATA
        if not ok.any():
            continue
        if sizes[k] == 1:
            z[sy, sx][region] = int(np.trunc(frame[ok].mean()))
            continue
        yy, xx = np.nonzero(ok)
        cy, cx = (y1 - y0 - 1) // 2, (x1 - x0 - 1) // 2
        yy, xx = (yy - cy).astype(float), (xx - cx).astype(float)
        a = np.stack([np.ones_like(xx), yy, xx, xx * yy, yy * yy, xx * xx], 1)
        coef = np.linalg.lstsq(a, frame[ok].astype(float), rcond=None)[0]
        ry, rx = np.nonzero(region)
        ry, rx = (ry + sy.start - y0 - cy).astype(float), (rx + sx.start - x0 - cx).astype(float)
        v = coef[0] + coef[1] * ry + coef[2] * rx + coef[3] * rx * ry + coef[4] * ry * ry + coef[5] * rx * rx
        z[sy, sx][region] = np.round(v).astype(np.int64)


def after_trim(base):
    z = base.astype(np.int64)
    ok = z < NO_DATA
    yy, xx = np.nonzero(ok)
    c = (z.shape[0] - 1) // 2
    y, x = (yy - c).astype(float), (xx - c).astype(float)
    a = np.stack([np.ones_like(x), y, x, x * x + y * y], 1)
    coef = np.linalg.lstsq(a, z[ok].astype(float), rcond=None)[0]
    z[ok] -= np.round(a @ coef).astype(np.int64)
    cross = np.array([[0, 1, 0], [1, 1, 1], [0, 1, 0]], bool)
    keep = ndi.binary_erosion(ok, cross, border_value=0)
    return np.where(keep, z, NO_DATA)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--core", type=int, default=os.cpu_count() - 1)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    os.sched_setaffinity(0, {args.core})
    base = make_aperture_map().astype(np.int64)
    maps = {"BM_FillHoles": base, "BM_FillHolesAfterTrim": after_trim(base)}
    mine, theirs = {}, {}
    for _ in range(args.rounds):
        for k, t in ours("bench_fits", "BM_FillHoles", args.core).items():
            mine[k] = min(mine.get(k, float("inf")), t)
        for k, z in maps.items():
            work = z.copy()
            t0 = time.thread_time()
            fill_holes(work)
            theirs[k] = min(theirs.get(k, float("inf")), (time.thread_time() - t0) * 1e3)
    print(f"core {args.core}, best of {args.rounds} rounds; ratio = peer / ours (above 1: ours is faster)")
    for k in maps:
        print(f"{k:28s} ours {mine[k]:8.2f} ms   numpy/scipy {theirs[k]:8.2f} ms   ratio {theirs[k] / mine[k]:6.2f}")


if __name__ == "__main__":
    main()
