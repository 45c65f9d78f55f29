#!/usr/bin/python3
"""The outside check of a measurement's saved data file against the surface the simulation
started from, in numpy.

    measure_e2e_reference.py DATAFILE TRUTH [--scale]
    measure_e2e_reference.py DATAFILE
    measure_e2e_reference.py TRUTH --plane

DATAFILE is read with read_data_file.py (the phase map) and its header's scale factor and
wavelength (struct, at their offsets); the counts become heights as the attributes say:
counts x intf_scale_factor x wavelength / R, R the counts per fringe of the phase resolution.
TRUTH: int32 width, height (little-endian), then the true heights (float64 metres) of the map's
points, NaN where the camera's pixel is bad (stuck, dead or saturated). Both have a least-squares
piston and tilt removed over the points valid in the map and good in the camera; prints the
largest and the rms difference (metres), the PV and rms of the recovered map after the removal
(metres, the rms about zero), the number of valid points and the number of points whose validity
in the map is not the camera's (invalid where the pixel is good, or valid where it is bad), and the
header's lateral resolution (metres per pixel, 0 when the file has none). With --scale also the
scale of the map's heights against the truth's: the factor k of the least-squares fit of the map
by a piston, a tilt and k times the truth (1 when every height comes back, -1 upside down).
With --plane alone: the x and y slopes (height per pixel, x to the right and y down the rows) of
the least-squares plane of TRUTH's points that are not NaN.
Without TRUTH: the PV and rms of the map after the removal over its valid points (metres) and the
number of valid points.
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import read_data_file  # noqa: E402

NO_DATA = 0x7FFFFFF8
COUNTS_PER_FRINGE = {0: 4096, 1: 32768, 2: 131072}


def without_plane(values, xs, ys):
    a = np.stack([np.ones(values.size), xs, ys], axis=1)
    coef, *_ = np.linalg.lstsq(a, values, rcond=None)
    return values - a @ coef


def heights_per_count(data_path):
    phase, attrs = read_data_file.read(data_path)
    raw = open(data_path, "rb").read()
    (scale,) = struct.unpack_from(">f", raw, 164)
    (wavelength,) = struct.unpack_from(">f", raw, 168)
    return phase, scale * wavelength / COUNTS_PER_FRINGE[attrs["phase_res"]]


def lateral_resolution(data_path):
    return struct.unpack_from(">f", open(data_path, "rb").read(), 184)[0]


def summary(data_path):
    phase, per_count = heights_per_count(data_path)
    valid = phase < NO_DATA
    ys, xs = np.nonzero(valid)
    got = without_plane(phase[valid].astype(np.float64) * per_count, xs, ys)
    print(got.max() - got.min(), np.sqrt(np.mean(got * got)), valid.sum())


def main(data_path, truth_path, scale=False):
    phase, per_count = heights_per_count(data_path)
    traw = open(truth_path, "rb").read()
    w, h = np.frombuffer(traw[:8], "<i4")
    truth = np.frombuffer(traw[8:], "<f8").reshape(h, w)
    assert truth.shape == phase.shape, (truth.shape, phase.shape)
    valid = phase < NO_DATA
    good = ~np.isnan(truth)
    misplaced = int((valid != good).sum())
    both = valid & good
    ys, xs = np.nonzero(both)
    got = without_plane(phase[both].astype(np.float64) * per_count, xs, ys)
    want = without_plane(truth[both], xs, ys)
    d = got - want
    figures = [np.abs(d).max(), np.sqrt(np.mean(d * d)), got.max() - got.min(), np.sqrt(np.mean(got * got)),
               valid.sum(), misplaced, lateral_resolution(data_path)]
    if scale:
        a = np.stack([np.ones(want.size), xs, ys, want], axis=1)
        coef, *_ = np.linalg.lstsq(a, got, rcond=None)
        figures.append(coef[3])
    print(*figures)


def plane(truth_path):
    with open(truth_path, "rb") as f:
        width, height = struct.unpack("<ii", f.read(8))
        truth = np.frombuffer(f.read(), dtype="<f8").reshape(height, width)
    ys, xs = np.nonzero(~np.isnan(truth))
    a = np.stack([np.ones(xs.size), xs, ys], axis=1)
    coef, *_ = np.linalg.lstsq(a, truth[ys, xs], rcond=None)
    print("%.12g %.12g" % (coef[1], coef[2]))


if __name__ == "__main__":
    if sys.argv[2:] == ["--plane"]:
        plane(sys.argv[1])
    elif len(sys.argv) == 2:
        summary(sys.argv[1])
    else:
        main(sys.argv[1], sys.argv[2], "--scale" in sys.argv[3:])
