#!/usr/bin/python3
"""The profile of an angle plot as its vertices, worked out independently with numpy.

Usage: ca_plot_reference.py AMPLITUDES W H

Reads the amplitudes (little-endian float32, point p the direction p, or p - 180 beyond 90) and
prints the profile's vertices for a plot W x H as "x,y" pairs on one line: the radii scaled by
the largest amplitude to the half-disc's scale, the directions 0 .. -90 degrees (from the
amplitudes of the far end), then 0 .. 90, each half one polyline.
"""
import sys

import numpy as np

y = np.fromfile(sys.argv[1], dtype='<f4').astype(np.float64)
W, H = int(sys.argv[2]), int(sys.argv[3])
s = W * 125 // H if W > H else H * 125 // W
cx, cy = W // 2, int(H * 0.85)
base = min(cx - 45, cy - 45) // 4
m = max(0.0, y.max())
first = [int(y[p] / m * s + 0.5) for p in range(91)]
second = [int(y[180 - k] / m * s + 0.5) for k in range(91)]
pts = []
for i in range(91):
    r = base + second[i]
    a = -i * np.pi / 180
    pts.append((int(cx + r * np.sin(a)), int(cy - r * np.cos(a))))
for i in range(91):
    r = base + first[i]
    a = i * np.pi / 180
    pts.append((int(cx + r * np.sin(a)), int(cy - r * np.cos(a))))
print(' '.join('%d,%d' % p for p in pts))
