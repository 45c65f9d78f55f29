#!/usr/bin/python3
"""A disk's surface as the simulated interferometer sees it, and its runout and axial motion.

usage: disk_surface.py OUT W H CX CY R1 R2 TX TY S CX2 CY2 B K RPM

Writes W x H float64 heights in metres (rows top-down; NaN off the disk) of the annulus
R1 <= r <= R2 pixels about pixel (CX, CY): a tilt TX x + TY y, a sphere S r^2, a cylinder
CX2 x^2 + CY2 y^2 (x, y in pixels from the centre, y downward) and a runout B sin(K theta).

Prints tagged lines:
  tir t                  peak to valley of the heights on the disk (metres)
  plane a b c            numpy.linalg.lstsq plane a + b x + c y, y upward
  sphere k               x^2 + y^2 coefficient of the lstsq sphere a + b x + c y + k r^2
  cylinder kx ky kxy     x^2, y^2, xy coefficients of the lstsq quadric
  velocity v             largest axial velocity a head fixed in space sees at RPM:
                         omega max |dz/dtheta| of what stays after the quadric, omega = 2 pi RPM / 60
  acceleration a         omega^2 max |d2z/dtheta2| of the same
  gradient v a           the same two from numpy.gradient of the runout along theta, sampled finely
"""
import sys

import numpy as np


def main(argv):
    out = argv[0]
    w, h, cx, cy, r1, r2 = (int(v) for v in argv[1:7])
    tx, ty, s, cx2, cy2, b = (float(v) for v in argv[7:13])
    k = int(argv[13])
    rpm = float(argv[14])
    ys, xs = np.mgrid[0:h, 0:w].astype(float)
    x, y = xs - cx, ys - cy
    r = np.hypot(x, y)
    theta = np.arctan2(y, x)
    z = tx * x + ty * y + s * r * r + cx2 * x * x + cy2 * y * y + b * np.sin(k * theta)
    disk = (r >= r1) & (r <= r2)
    np.where(disk, z, np.nan).astype(np.float64).tofile(out)
    zv, xv, yv = z[disk], x[disk], -y[disk]
    print("tir", zv.max() - zv.min())
    one = np.ones_like(xv)
    plane = np.linalg.lstsq(np.column_stack([one, xv, yv]), zv, rcond=None)[0]
    print("plane", *plane)
    sphere = np.linalg.lstsq(np.column_stack([one, xv, yv, xv * xv + yv * yv]), zv, rcond=None)[0]
    print("sphere", sphere[3])
    quad = np.linalg.lstsq(np.column_stack([one, xv, yv, xv * xv, yv * yv, xv * yv]), zv, rcond=None)[0]
    print("cylinder", quad[3], quad[4], quad[5])
    omega = 2 * np.pi * rpm / 60
    print("velocity", omega * k * abs(b))
    print("acceleration", omega * omega * k * k * abs(b))
    t = np.linspace(-np.pi, np.pi, 20001)
    runout = b * np.sin(k * t)
    d1 = np.gradient(runout, t)
    d2 = np.gradient(d1, t)
    print("gradient", omega * np.abs(d1).max(), omega * omega * np.abs(d2[10:-10]).max())


if __name__ == "__main__":
    main(sys.argv[1:])
