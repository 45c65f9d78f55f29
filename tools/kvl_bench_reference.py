#!/usr/bin/python3
"""The outside check of a wavelength-tuning measurement's saved data file against the cavity the
simulated tuning interferometer lit, in numpy.

    kvl_bench_reference.py CAVITY DATAFILE [REPEAT]

CAVITY is the simulator's sim_cavity.ini (read with configparser): the camera's width and height,
two surfaces (the reference and a test surface) or four (the reference, a plate's front and back,
a return flat), each surface's sag at the field's corner (metres) and tilts (metres a pixel), the
plate's thickness, index and index change at the field's edge (n + dn rho^2, rho the distance from
the centre over half the larger side), and whether the plate is in. Surface j's height at pixel
(x, y) is sag_j (dx^2 + dy^2) / corner + tilt_x_j dx + tilt_y_j dy, dx and dy from the frame's
centre, corner = (width^2 + height^2) / 4.

The truth of each map the file holds (surface type): 0 (a two-surface cavity's map) and 1, the
test surface (or the plate's front) less the reference; 2, the return flat less the plate's back (the cavity behind the plate); 4, the
plate's optical thickness, n (back - front) + t dn rho^2; 5, the plate's homogeneity, t dn rho^2.
DATAFILE is walked with read_data_sets.py, each map's counts made metres as its header says. Over
the map's valid points a piston and tilt are fitted away from both, and the map is fitted by a
piston, a tilt and k times the truth; one line per map with a truth: the surface type, k, the rms
and largest difference from round(k) times the truth (metres), the truth's PV (metres), the
number of valid points and the lateral resolution (metres a pixel). With REPEAT a last line
"identical 1" when every map of both files is the same to the bit, else "identical 0".
"""
import configparser
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import read_data_sets  # noqa: E402

NAMES = ("reference", "test", "back", "flat")


def truths(cavity_path):
    cp = configparser.ConfigParser()
    cp.read(cavity_path)
    c = cp["cavity"]
    w, h = c.getint("width", 640), c.getint("height", 480)
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    dx, dy = x - (w - 1) / 2.0, y - (h - 1) / 2.0
    corner = 0.25 * (w * w + h * h)
    surf = {n: c.getfloat(n + "_sphere", 0.0) * (dx * dx + dy * dy) / corner + c.getfloat(n + "_tilt_x", 0.0) * dx +
            c.getfloat(n + "_tilt_y", 0.0) * dy for n in NAMES}
    if c.getint("surfaces", 2) == 2:
        return {0: surf["test"] - surf["reference"], 1: surf["test"] - surf["reference"]}
    half = max(w, h) / 2.0
    t, n, dn = c.getfloat("thickness", 0.0), c.getfloat("index", 1.5), c.getfloat("inhomogeneity", 0.0)
    index = t * dn * (dx * dx + dy * dy) / (half * half)
    if not c.getint("part", 1):
        return {1: surf["flat"] - surf["reference"]}
    return {1: surf["test"] - surf["reference"], 2: surf["flat"] - surf["back"],
            4: n * (surf["back"] - surf["test"]) + index, 5: index}


def without_plane(values, xs, ys):
    a = np.stack([np.ones(values.size), xs, ys], axis=1)
    coef, *_ = np.linalg.lstsq(a, values, rcond=None)
    return values - a @ coef


def compare(s, truth):
    phase = s["phase"]
    valid = phase < read_data_sets.NO_DATA
    ys, xs = np.nonzero(valid)
    got = without_plane(phase[valid].astype(np.float64) * s["per_count"], xs, ys)
    want = without_plane(truth[valid], xs, ys)
    # Each column at unit rms: a truth of a few nanometres beside the pixel columns would fall
    # below lstsq's cut-off for small singular values and be fitted as nothing.
    cols = [np.ones(want.size), xs, ys, want]
    norms = [np.sqrt(np.mean(c * c)) or 1.0 for c in cols]
    a = np.stack([c / n for c, n in zip(cols, norms)], axis=1)
    coef, *_ = np.linalg.lstsq(a, got / norms[3], rcond=None)
    k = coef[3]
    d = got - round(k) * want
    print(s["type"], k, np.sqrt(np.mean(d * d)), np.abs(d).max(), want.max() - want.min(), int(valid.sum()),
          s["lateral"])


def main(cavity_path, data_path, repeat_path=None):
    truth = truths(cavity_path)
    sets = list(read_data_sets.read_sets(data_path))
    for s in sets:
        if s["type"] in truth and s["phase"].shape == truth[s["type"]].shape:
            compare(s, truth[s["type"]])
    if repeat_path:
        again = list(read_data_sets.read_sets(repeat_path))
        same = len(again) == len(sets) and all(
            a["type"] == b["type"] and np.array_equal(a["phase"], b["phase"]) for a, b in zip(sets, again))
        print("identical", int(same))


if __name__ == "__main__":
    main(*sys.argv[1:4])
