#!/usr/bin/python3
"""Model sliders for the region model: a model file (.mdl) with its regions file (.rgn), written
with a data-file writer of its own, and the files each refusal of a load needs.

    region_model_fixtures.py DIR    writes the files into DIR and prints, for the good model, one
                                    line "window X Y W H" of the height block, "mean M" of its
                                    valid heights, then "id ID COUNT XMIN YMIN XMAX YMAX" per
                                    identifier (numpy's counts and inclusive boxes, origin 0, 0)

The slider: a cross bar along the top, three ABS rails (left, centre, right) with a pad on the
left and the centre rail, an etch on the right rail, the cavity between the rails; heights in
counts with noise, a few holes in the height map, intensity with fringes removed.
"""
import os
import struct
import sys

import numpy as np

NO_DATA = 0x7FFFFFF8
HEADER = 834
MAGIC1 = 0x881B036F


def header(phase=None, intensity=None, camera=(640, 480), lateral_res=2e-6, scale=0.5, wavelength=6.328e-7,
           obliquity=1.0, phase_res=1, rem_fringes=1):
    """A header of format 1; phase and intensity are (x, y, w, h) windows or None."""
    h = bytearray(HEADER)
    struct.pack_into(">Ihi", h, 0, MAGIC1, 1, HEADER)
    if intensity:
        x, y, w, hh = intensity
        struct.pack_into(">hhhhhhi", h, 48, x, y, w, hh, 1, 4095, 2 * w * hh)
    if phase:
        x, y, w, hh = phase
        struct.pack_into(">hhhhi", h, 64, x, y, w, hh, 4 * w * hh)
    struct.pack_into(">f", h, 164, scale)
    struct.pack_into(">f", h, 168, wavelength)
    struct.pack_into(">f", h, 176, obliquity)
    struct.pack_into(">f", h, 184, lateral_res)
    struct.pack_into(">h", h, 218, phase_res)
    struct.pack_into(">hh", h, 234, *camera)
    struct.pack_into(">h", h, 366, rem_fringes)
    return bytes(h)


def write(path, phase=None, phase_at=(0, 0), intensity=None, intensity_at=(0, 0), **attrs):
    pw = iw = None
    if phase is not None:
        pw = (phase_at[0], phase_at[1], phase.shape[1], phase.shape[0])
    if intensity is not None:
        iw = (intensity_at[0], intensity_at[1], intensity.shape[1], intensity.shape[0])
    body = header(pw, iw, **attrs)
    if intensity is not None:
        body += intensity.astype(">u2").tobytes()
    if phase is not None:
        body += phase.astype(">i4").tobytes()
    with open(path, "wb") as f:
        f.write(body)


def model_slider(seed=7):
    """Ids (int32, NO_DATA outside) and heights (counts) of a 60 x 40 slider."""
    rng = np.random.default_rng(seed)
    h, w = 40, 60
    ids = np.full((h, w), 2048, np.int32)
    ids[0:5, :] = 260
    for x0, rail in ((4, 130), (25, 136), (46, 144)):
        ids[5:38, x0:x0 + 10] = rail
    ids[10:16, 6:12] = 8194
    ids[20:26, 27:33] = 8200
    ids[30:34, 48:54] = 4112
    ids[38:40, :] = NO_DATA  # the trailing rows carry no region
    heights = np.where(ids == 2048, -2000, 1000).astype(np.float64)
    heights[(ids == 8194) | (ids == 8200)] = 1300
    heights[ids == 4112] = 700
    heights[ids == 260] = 400
    heights += rng.normal(0, 5, heights.shape)
    heights = np.rint(heights).astype(np.int32)
    holes = rng.choice(h * w, 12, replace=False)
    heights.flat[holes] = NO_DATA
    return ids, heights


def main(out):
    os.makedirs(out, exist_ok=True)
    ids, heights = model_slider()
    at = (3, 2)
    intensity = (np.arange(heights.size).reshape(heights.shape) % 4000).astype(np.uint16)
    p = lambda name: os.path.join(out, name)
    # The good model (intensity over a window one pixel larger on each side).
    big = np.zeros((heights.shape[0] + 2, heights.shape[1] + 2), np.uint16)
    big[1:-1, 1:-1] = intensity
    write(p("model.mdl"), heights, at, big, (at[0] - 1, at[1] - 1))
    write(p("model.rgn"), ids, at)
    # Upper-case suffix: the regions file is the upper-case one.
    write(p("upper.MDL"), heights, at)
    write(p("upper.RGN"), ids, at)
    write(p("upper.rgn"), ids[:5], at)
    # Mixed-case suffix, refused before anything is read.
    write(p("mixed.Mdl"), heights, at)
    write(p("mixed.rgn"), ids, at)
    # 623: an interferometer scale factor of 0.
    write(p("noscale.mdl"), heights, at, scale=0.0)
    write(p("noscale.rgn"), ids, at)
    # 131: no camera resolution.
    write(p("nores.mdl"), heights, at, lateral_res=0.0)
    write(p("nores.rgn"), ids, at)
    # 759: intensity without fringes removed (its regions window is also mismatched).
    write(p("fringes.mdl"), heights, at, big, (at[0] - 1, at[1] - 1), rem_fringes=0)
    write(p("fringes.rgn"), ids, (0, 0))
    # 737: intensity only.
    write(p("noheight.mdl"), None, at, big, (at[0] - 1, at[1] - 1))
    write(p("noheight.rgn"), ids, at)
    # 739: a regions file without a data block.
    write(p("noregions.mdl"), heights, at)
    write(p("noregions.rgn"), None, at, intensity, at)
    # 740: regions reaching beyond the height window.
    write(p("outside.mdl"), heights, at)
    write(p("outside.rgn"), ids, (at[0] + 1, at[1]))
    # A regions file inside the height window: placed at its own position.
    write(p("inside.mdl"), heights, at)
    write(p("inside.rgn"), ids[5:20, 10:30], (at[0] + 10, at[1] + 5))
    # Only the regions file is missing.
    write(p("lonely.mdl"), heights, at)

    valid = heights[heights != NO_DATA]
    print("window %d %d %d %d" % (at[0], at[1], heights.shape[1], heights.shape[0]))
    print("mean %.6f" % valid.mean())
    for v in np.unique(ids[ids != NO_DATA]):
        ys, xs = np.nonzero(ids == v)
        print("id %d %d %d %d %d %d" % (v, len(xs), xs.min(), ys.min(), xs.max(), ys.max()))


if __name__ == "__main__":
    main(sys.argv[1])
