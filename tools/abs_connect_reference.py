#!/usr/bin/python3
"""Wrapped phase maps of synthetic sliders for the ABS geometry application's phase connection, and
what the connection must give, worked out with numpy and scipy from the sliders' geometry. Writes
tests/data/slider/abs_connect.txt in the form tests/analysis/slider_reference.h reads:

  map NAME W H            the wrapped phase (counts, 4096 a fringe), "x" for no data
  map NAME.truth W H      the heights the phase was wrapped from (counts)
  map NAME.want W H       for each case of the map: the regions the connected map must hold,
                          numbered as scipy.ndimage.label numbers them (no data elsewhere)
  ref CASE case MAP TYPE HOGOUT TAPER_MODE TAPER_PX TAPER_LAST | HOGOUT_LABEL LEAD_LABEL SEED_X SEED_Y SEED_PHASE

One pixel is 10 µm; the hogout is 16 pixels wide, the pole-tip cut offset 5 pixels. HOGOUT_LABEL is
the label of the hogout when it is put back (0 when not), LEAD_LABEL the label of the region the
connection must lead with (0: not checked), SEED the hogout's first point in scan order and its
wrapped phase (the level the hogout is connected at before it is lowered).
Run from the repository root: /usr/bin/python3 tools/abs_connect_reference.py
"""
import os

import numpy as np
from scipy import ndimage

from slider_fixture_text import NO_DATA, map_lines

FRINGE = 4096
H, W = 48, 64
out = []


def plane(a, b, c):
    r, col = np.mgrid[0:H, 0:W]
    return (a * col + b * r + c).astype(np.int64)


def put(name, z):
    out.extend(map_lines(name, np.where(z == NO_DATA, NO_DATA, z).astype(np.int64)))


def wrapped(truth, valid):
    return np.where(valid, np.mod(truth, FRINGE), NO_DATA)


def labels(valid):
    lab, _ = ndimage.label(valid)  # 4-connected, numbered in scan order
    return lab


# --- A two-rail slider with a deep hogout between its rails ---------------------------------------
# Rails in columns 0-15 and 48-63 over every row, a tilted plane wrapping many times; the hogout in
# columns 24-39, rows 12-47, 30000 counts deeper with a tilt of its own; no data between them (the
# walls are too steep to measure).
rails = np.zeros((H, W), bool)
rails[:, 0:16] = True
rails[:, 48:64] = True
hog = np.zeros((H, W), bool)
hog[12:48, 24:40] = True
truth = np.where(rails, plane(150, 90, 1000), np.where(hog, plane(120, 60, -30000), NO_DATA))
put("hogout", wrapped(truth, rails | hog))
put("hogout.truth", np.where(rails | hog, truth, NO_DATA))

rail_lab = labels(rails)
both = labels(rails | hog)
hog_label = int(both[12, 24])
ys, xs = np.nonzero(hog)
seed = (int(xs[0]), int(ys[0]))
seed_phase = int(np.mod(truth[seed[1], seed[0]], FRINGE))
put("hogout.want.rails", np.where(rails, rail_lab, NO_DATA))
put("hogout.want.all", np.where(rails | hog, both, NO_DATA))


def case(name, m, want, k, hogout, taper_mode, taper_px, last, hog_lab, lead):
    out.append(f"ref {name} case {m} {want} {k} {hogout} {taper_mode} {taper_px} {last} | "
               f"{hog_lab} {lead} {seed[0]} {seed[1]} {seed_phase}")


# Cleaved types lose the hogout; the omega types with the hogout step put it back; three rails are
# not cleaved at all, so the connection keeps the hogout where it was connected.
case("aab1_hogout_on", "hogout", "hogout.want.all", 3, 1, 0, 0, 0, hog_label, 0)
case("aab1_hogout_off", "hogout", "hogout.want.rails", 3, 0, 0, 0, 0, 0, 0)
case("aab1_wide_hogout_on", "hogout", "hogout.want.all", 12, 1, 0, 0, 0, hog_label, 0)
case("two_rails", "hogout", "hogout.want.rails", 0, 1, 0, 0, 0, 0, 0)
case("two_rails_generic", "hogout", "hogout.want.rails", 6, 1, 0, 0, 0, 0, 0)
case("two_rails_bisect", "hogout", "hogout.want.rails", 9, 1, 0, 0, 0, 0, 0)
case("split_never_hogout", "hogout", "hogout.want.rails", 11, 1, 0, 0, 0, 0, 0)
case("three_rails_untouched", "hogout", "hogout.want.all", 1, 1, 0, 0, 0, 0, 0)

# --- A slider with pads at its leading edge -------------------------------------------------------
# Two pads in rows 0-2 (columns 0-21 and 42-63), rails in rows 5-24 (columns 0-15, 48-63) and two
# blocks in rows 33-47 (columns 0-21, 42-63), larger than a rail; nothing in the hogout band.
pads = np.zeros((H, W), bool)
pads[0:3, 0:22] = pads[0:3, 42:64] = True
pads[5:25, 0:16] = pads[5:25, 48:64] = True
pads[33:48, 0:22] = pads[33:48, 42:64] = True
truth2 = np.where(pads, plane(110, 70, 500), NO_DATA)
put("pads", wrapped(truth2, pads))
put("pads.truth", np.where(pads, truth2, NO_DATA))
lab2 = labels(pads)
put("pads.want", np.where(pads, lab2, NO_DATA))
sizes = ndimage.sum(pads, lab2, index=np.arange(1, lab2.max() + 1))


def largest_touching(rows):
    """The label of the largest region with a point in the first `rows` rows of the data (first in
    scan order among equals); with no rows given, the largest of all."""
    touching = set(np.unique(lab2[:rows] if rows else lab2)) - {0}
    best = max(sorted(touching), key=lambda l: (sizes[l - 1], -l))
    return int(best)


# Without a mask the largest region leads; the proximity slider's mask is the data's top two thirds;
# the taper connected last leads with what touches the taper rows, the proximity slider's too.
case("no_mask", "pads", "pads.want", 3, 0, 0, 0, 0, 0, largest_touching(0))
case("proximity_two_thirds", "pads", "pads.want", 8, 0, 0, 0, 0, 0, largest_touching(H // 3 * 2))
case("proximity_3_two_thirds", "pads", "pads.want", 13, 0, 0, 0, 0, 0, largest_touching(H // 3 * 2))
case("taper_last", "pads", "pads.want", 3, 0, 2, 3, 1, 0, largest_touching(3))
case("proximity_taper_last", "pads", "pads.want", 8, 0, 2, 3, 1, 0, largest_touching(3))
case("taper_not_last", "pads", "pads.want", 3, 0, 2, 3, 0, 0, largest_touching(0))
# The hogout step on a slider whose cleave removes nothing: the connection as the plain one makes it.
case("hogout_nothing_cleaved", "pads", "pads.want", 3, 1, 0, 0, 0, 0, largest_touching(0))

# --- The proximity mask's edge ----------------------------------------------------------------------
# A small pad at the top, a strip from row 31 (the last row of the top two thirds of the 48 rows)
# and a block from row 32, each larger than the one above it and all outside the hogout band: the
# top two thirds lead with the strip, one row less or more would lead with the pad or the block.
edge = np.zeros((H, W), bool)
edge[0:3, 0:10] = True
edge[31:41, 0:22] = True
edge[32:48, 42:64] = True
truth3 = np.where(edge, plane(110, 70, 500), NO_DATA)
put("edge", wrapped(truth3, edge))
put("edge.truth", np.where(edge, truth3, NO_DATA))
lab3 = labels(edge)
put("edge.want", np.where(edge, lab3, NO_DATA))
strip = int(lab3[31, 0])
assert set(np.unique(lab3[:H // 3 * 2])) - {0} == {int(lab3[0, 0]), strip}
case("proximity_mask_edge", "edge", "edge.want", 8, 0, 0, 0, 0, 0, strip)

path = os.path.join("tests", "data", "slider", "abs_connect.txt")
with open(path, "w") as f:
    f.write("\n".join(out) + "\n")
print("wrote", path)
