#!/usr/bin/python3
"""Times OpenCV painting the default mask of bench/bench_mask_raster.cpp (a 1024 x 1024 camera: the
background, 20 figures, ellipses and turned rectangles of which every fifth excludes, and a
free-hand polygon of 10,000 corners, later figures winning) with cv2.fillPoly and cv2.ellipse into
a numpy array, on one thread, then runs that benchmark (when built) so that both timings come from
one run, and prints the ratio. OpenCV writes whole bytes where ours changes one plane of each, and
it is given the corners already in pixels: less work than ours, never more.

OpenCV comes from Debian's python3-opencv, a dependency of this script only.
Run: /usr/bin/python3 bench/opencv_default_mask_bench.py [path to bench_mask_raster]
"""
import math
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from bench_peer import best_ms, google_benchmark  # noqa: E402

SIDE, SHIFT = 1024, 4  # corners to 1/16 pixel, as cv2 takes sub-pixel coordinates


def figures():
    """(kind, filled, geometry) in pixel coordinates, as the benchmark builds them."""
    out = []
    for i in range(20):
        cx, cy = 100 + 41 * i, 120 + 37 * ((i * 7) % 20)
        filled = i % 5 != 4
        if i % 2:
            out.append(("ellipse", filled, ((cx, cy), (90, 45))))
        else:
            a = 0.3 * i
            c = np.array([[-100, 30], [100, 30], [100, -30], [-100, -30]], float)
            r = np.array([[math.cos(a), -math.sin(a)], [math.sin(a), math.cos(a)]])
            out.append(("poly", filled, c @ r.T + [cx, cy]))
    t = 2 * np.pi * np.arange(10000) / 10000
    r = 400 + 60 * np.sin(9 * t) + 8 * np.sin(301 * t)
    out.append(("poly", True, np.stack([511.5 + r * np.cos(t), 511.5 + r * np.sin(t)], 1)))
    return [(k, f, g if k == "ellipse" else np.round(g * (1 << SHIFT)).astype(np.int32)) for k, f, g in out]


def paint(img, figs):
    img.fill(1)
    for kind, filled, g in figs:
        colour = 1 if filled else 0
        if kind == "ellipse":
            cv2.ellipse(img, g[0], g[1], 0, 0, 360, colour, -1)
        else:
            cv2.fillPoly(img, [g], colour, cv2.LINE_8, SHIFT)


def main():
    cv2.setNumThreads(1)
    figs = figures()
    img = np.zeros((SIDE, SIDE), np.uint8)
    paint(img, figs)
    ms = best_ms(lambda: paint(img, figs), runs=20)
    print("OpenCV fillPoly/ellipse: %.2f ms, %d pixels inside" % (ms, int(img.sum())))
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                             "build", "release", "bench", "bench_mask_raster")
    if not os.path.exists(exe):
        return
    for name, t in sorted(google_benchmark(exe, repetitions=5).items()):
        print("%-28s %8.2f ms   this / OpenCV %.2f" % (name, t, t / ms))


main()
