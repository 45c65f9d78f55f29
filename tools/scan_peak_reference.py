#!/usr/bin/python3
"""The frame of a white-light scan nearest in focus to the surface, per pixel, with numpy alone:
the focus of grab frame k of a scan played from a ramp file is m (D - offset), D the ramp point
the board plays at k frames after the trigger point (points at the ramp's sample clock, frames
at the camera rate); the surface is h = piston + tx px + ty py + (px^2 + py^2) / (2 R) with px,
py the pixel's distance from the frame centre times the pitch.

With --focus FILE in place of the ramp file, z_k is line k of FILE (the focus of each frame as
the simulated world placed it, as a motor scan moves it).

Prints one line per pixel of the window, row by row: the frame number k minimising |z_k - h|.

Usage: scan_peak_reference.py RAMPFILE RATE M_PER_COUNT FRAMES CAMW CAMH X Y W H PITCH PISTON TX TY R
       scan_peak_reference.py --focus FILE CAMW CAMH X Y W H PITCH PISTON TX TY R
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from read_ramp_file import read  # noqa: E402


def main():
    a = sys.argv[1:]
    if a[0] == "--focus":
        z = np.loadtxt(a[1], ndmin=1)
        a = a[1:]
    else:
        z = ramp_focus(a)
        a = a[3:]
    cw, ch, x, y, w, h = (int(v) for v in a[1:7])
    pitch, piston, tx, ty, r = (float(v) for v in a[7:12])
    ys, xs = np.mgrid[y:y + h, x:x + w]
    px = (xs - (cw - 1) / 2.0) * pitch
    py = (ys - (ch - 1) / 2.0) * pitch
    hh = piston + tx * px + ty * py
    if r != 0:
        hh = hh + (px * px + py * py) / (2 * r)
    best = np.argmin(np.abs(z[None, None, :] - hh[:, :, None]), axis=2)
    sys.stdout.write("".join("%d\n" % v for v in best.ravel()))


def ramp_focus(a):
    fields, pts = read(a[0])
    clk_khz = fields["sampleClkFreq"]
    trig = int(fields["trigStartAddr"])
    offset = int(fields["offset"])
    points = pts.astype(np.float64)
    n_points = points.size
    rate, m, frames = float(a[1]), float(a[2]), int(a[3])
    clk = float(clk_khz) * 1000.0
    k = np.arange(frames)
    idx = np.floor((trig / clk + k / rate) * clk).astype(np.int64)
    idx = np.clip(idx, 0, n_points - 1)
    return m * (points[idx] - offset)


main()
