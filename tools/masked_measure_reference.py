#!/usr/bin/python3
"""The outside check of a measurement made through a circular mask, in numpy.

    masked_measure_reference.py DATAFILE CX CY DIAMETER INSIDE

DATAFILE is read with read_data_file.py; its map is placed in the camera's field at its window's
origin. The mask is numpy's disk of DIAMETER camera pixels
about the pixel position (CX, CY): with INSIDE 1 the disk alone is measured (a filled figure on
an excluded background), with INSIDE 0 everything but the disk (an outlined figure on an included
background). Prints the number of valid points of the file, the number of points of numpy's mask,
the number of points whose validity in the file is not the mask's, and the PV and rms (metres,
the rms about zero) of the file's valid points after a least-squares piston and tilt removal.
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure_e2e_reference as e2e  # noqa: E402


def main(path, cx, cy, diameter, inside):
    phase, per_count = e2e.heights_per_count(path)
    # The file holds the map's window of the camera: its origin, then its size.
    x0, y0 = struct.unpack_from(">hh", open(path, "rb").read(), 64)
    _, attrs = e2e.read_data_file.read(path)
    camera = np.full((attrs["camera_height"], attrs["camera_width"]), False)
    camera[y0:y0 + phase.shape[0], x0:x0 + phase.shape[1]] = phase < e2e.NO_DATA
    valid = phase < e2e.NO_DATA
    ys, xs = np.indices(camera.shape)
    disk = (xs - cx) ** 2 + (ys - cy) ** 2 <= (diameter / 2.0) ** 2
    wanted = disk if inside else ~disk
    vy, vx = np.nonzero(valid)
    got = e2e.without_plane(phase[valid].astype(np.float64) * per_count, vx, vy)
    print(valid.sum(), wanted.sum(), (camera != wanted).sum(), got.max() - got.min(), np.sqrt(np.mean(got * got)))


if __name__ == "__main__":
    main(sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), sys.argv[5] == "1")
