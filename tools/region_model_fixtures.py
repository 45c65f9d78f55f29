#!/usr/bin/python3
"""Model sliders for the region model: a model file (.mdl) with its regions file (.rgn), written
with a data-file writer of its own, and the files each refusal of a load needs.

    region_model_fixtures.py DIR    writes the files into DIR and prints, for the good model, one
                                    line "window X Y W H" of the height block, "mean M" of its
                                    valid heights, then "id ID COUNT XMIN YMIN XMAX YMAX" per
                                    identifier (numpy's counts and inclusive boxes, origin 0, 0);
                                    then "bar NAME N" and per slider "slider CX CY ANGLE" of the
                                    bars bar1.dat, bar3.dat, bar5.dat and bar5gap.dat (the model turned by the
                                    angle, seen by a camera's pixels, centred at CX, CY; noise and holes),
                                    and "cv2 NAME SCORE X Y": the best TM_CCOEFF_NORMED score of
                                    the unturned model over the hole-free bar flat1.dat; ibar1.dat holds the intensity of bar1's slider; the bars are made of solid.mdl (the model
                                    without holes), whose regions are those of model.rgn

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


def turned_model(model, angle, cx, cy, shape, background, sub=5):
    """A camera's view of the model turned by the angle and centred at (cx, cy): every bar pixel
    is the mean over sub x sub points of it of the model value at the point's turned place (the
    turning rule of the map library: source = centre + R(angle) (point - centre), the model's
    centre at (w / 2, h / 2)), the background where the place is off the model."""
    h, w = model.shape
    ys, xs = np.mgrid[0:shape[0] * sub, 0:shape[1] * sub].astype(np.float64)
    xs = (xs + 0.5) / sub - 0.5
    ys = (ys + 0.5) / sub - 0.5
    a = np.radians(angle)
    sx = w / 2 + np.cos(a) * (xs - cx) - np.sin(a) * (ys - cy)
    sy = h / 2 + np.sin(a) * (xs - cx) + np.cos(a) * (ys - cy)
    ix, iy = np.floor(sx + 0.5).astype(int), np.floor(sy + 0.5).astype(int)
    inside = (ix >= 0) & (iy >= 0) & (ix < w) & (iy < h)
    fine = np.where(inside, model[np.clip(iy, 0, h - 1), np.clip(ix, 0, w - 1)], background).astype(np.float64)
    return fine.reshape(shape[0], sub, shape[1], sub).mean(axis=(1, 3))


def bar(heights, sliders, shape, seed, holes=True):
    rng = np.random.default_rng(seed)
    data = np.full(shape, -3000.0)
    for cx, cy, angle in sliders:
        t = turned_model(heights, angle, cx, cy, shape, -3000.0)
        data = np.where(t != -3000.0, t, data)
    data = np.rint(data + rng.normal(0, 5, shape)).astype(np.int64)
    if holes:
        data.flat[rng.choice(data.size, data.size // 200, replace=False)] = NO_DATA
    return data.astype(np.int32)


def main(out):
    os.makedirs(out, exist_ok=True)
    ids, heights = model_slider()
    at = (3, 2)
    # Intensity of the areas: bright rails and cross bar, brighter pads, a dark cavity.
    intensity = np.select([ids == 2048, ids >= 8192, ids == NO_DATA], [800, 3500, 300], 2600).astype(np.uint16)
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

    bars = {"bar1": [(70, 38, 0.0)],
            "bar2": [(60, 40, 1.0), (150, 40, 1.0)],
            "bar3": [(60, 40, 1.5), (150, 41, -2.0), (240, 39, 0.5)],
            "bar5": [(60, 40, 0.0), (145, 40, 0.0), (230, 41, 0.0), (315, 40, 0.0), (400, 39, 0.0)],
            # bar5 with its third slot empty: the search steps over the gap to the next slider.
            "bar5gap": [(60, 40, 0.0), (145, 40, 0.0), (312, 40, 0.0)]}
    shapes = {"bar1": (80, 140), "bar2": (80, 220), "bar3": (80, 300), "bar5": (80, 460), "bar5gap": (80, 460)}
    # The bars' model heights have no holes; the bars have their own.
    full = heights.copy()
    full[full == NO_DATA] = 1000
    write(p("solid.mdl"), full, at)
    write(p("solid.rgn"), ids, at)
    # The same slider without its centre pad (the pad's points part of the centre rail).
    write(p("nocentre.mdl"), full, at)
    write(p("nocentre.rgn"), np.where(ids == 8200, 136, ids).astype(np.int32), at)
    for k, (name, sliders) in enumerate(sorted(bars.items())):
        write(p(name + ".dat"), bar(full, sliders, shapes[name], 11 + k), (0, 0))
    flat = bar(full, [(70, 38, 0.0)], (80, 140), 5, holes=False)
    # The intensity of bar1 (as the data block of ibar1.dat): the model's intensity at its slider.
    shine = turned_model(intensity.astype(np.int64), 0.0, 70, 38, (80, 140), 200.0)
    write(p("ibar1.dat"), np.rint(shine).astype(np.int32), (0, 0))
    write(p("flat1.dat"), flat, (0, 0))

    valid = heights[heights != NO_DATA]
    print("window %d %d %d %d" % (at[0], at[1], heights.shape[1], heights.shape[0]))
    print("mean %.6f" % valid.mean())
    for v in np.unique(ids[ids != NO_DATA]):
        ys, xs = np.nonzero(ids == v)
        print("id %d %d %d %d %d %d" % (v, len(xs), xs.min(), ys.min(), xs.max(), ys.max()))
    for name, sliders in sorted(bars.items()):
        print("bar %s %d" % (name, len(sliders)))
        for cx, cy, angle in sliders:
            print("slider %d %d %.3f" % (cx, cy, angle))
    # The finder's model is piston-removed; the normalised score ignores the piston.
    import cv2
    score = cv2.matchTemplate(flat.astype(np.float32), full.astype(np.float32), cv2.TM_CCOEFF_NORMED)
    y, x = np.unravel_index(np.argmax(score), score.shape)
    print("cv2 flat1 %.6f %d %d" % (score[y, x], x + full.shape[1] // 2, y + full.shape[0] // 2))


if __name__ == "__main__":
    main(sys.argv[1])
