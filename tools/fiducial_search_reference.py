#!/usr/bin/python3
"""Maps for the script's fiducial search, made with numpy, and what the search must find in them,
found with scipy.ndimage and scikit-image rather than with our code.

Usage: fiducial_search_reference.py OUT_DIR CAMERA_HEIGHT

For each case NAME it writes OUT_DIR/NAME.map: "x y width height" (the map's window on the camera,
rows from the top), then the rows, "nan" where there is no data; for the pattern case also
OUT_DIR/pattern.map. On stdout one line per case:
    NAME orgx orgy sizx sizy ctrx ctry
in camera pixels with rows counted up from the bottom (y = 0 the bottom row): the bounding box's
corner nearest the bottom-left, its size, and the centre.

Cases: 'raised' (a disc above a level), 'sunken' (a disc below one), 'holes' (regions without
data enclosed by data: the largest), 'band' (a block whose height lies in a band over a tilted
plane; 'band_window' the same within a search rectangle) and 'pattern' (a copy of a stored pattern: the best place of skimage's match_template)."""
import os
import sys

import numpy as np
from scipy import ndimage
from skimage.feature import match_template

MAP_X, MAP_Y, W, H = 100, 50, 160, 120


def disc(cx, cy, r):
    yy, xx = np.mgrid[0:H, 0:W]
    return (xx - cx) ** 2 + (yy - cy) ** 2 <= r * r


def write(path, data, x=MAP_X, y=MAP_Y):
    h, w = data.shape
    with open(path, "w") as f:
        f.write("%d %d %d %d\n" % (x, y, w, h))
        for row in data:
            f.write(" ".join("nan" if np.isnan(v) else "%d" % v for v in row) + "\n")


def answer(name, region, cam_h, centre=None):
    """region: boolean map of the found area (map rows from the top)."""
    box = ndimage.find_objects(region.astype(int))[0]
    r0, r1 = box[0].start, box[0].stop
    c0, c1 = box[1].start, box[1].stop
    if centre is None:
        cy, cx = ndimage.center_of_mass(region)
    else:
        cx, cy = centre
    top = MAP_Y + r0
    print(name, MAP_X + c0, cam_h - top - (r1 - r0), c1 - c0, r1 - r0, MAP_X + cx, cam_h - 1 - (MAP_Y + cy))


def largest(mask):
    labels, n = ndimage.label(mask)  # side by side: 4-connected
    sizes = ndimage.sum(mask, labels, range(1, n + 1))
    return labels == 1 + int(np.argmax(sizes))


def main(out, cam_h):
    rng = np.random.default_rng(7)
    noise = rng.integers(-20, 21, size=(H, W)).astype(float)

    raised = noise.copy()
    raised[disc(47.3, 71.8, 9)] += 400
    write(os.path.join(out, "raised.map"), raised)
    answer("raised", largest(raised >= 200), cam_h)

    sunken = noise.copy()
    sunken[disc(120.6, 30.2, 7)] -= 300
    write(os.path.join(out, "sunken.map"), sunken)
    answer("sunken", largest(sunken <= -150), cam_h)

    holes = noise.copy()
    holes[disc(40, 40, 10)] = np.nan     # the larger hole
    holes[disc(110, 80, 5)] = np.nan
    holes[:, :6] = np.nan                # open ground at the edge: no hole
    write(os.path.join(out, "holes.map"), holes)
    valid = ~np.isnan(holes)
    enclosed = ndimage.binary_fill_holes(valid) & ~valid
    answer("holes", largest(enclosed), cam_h)

    yy, xx = np.mgrid[0:H, 0:W]
    band = np.round(3.0 * xx - 2.0 * yy + noise)
    band[50:70, 60:100] += 1000
    write(os.path.join(out, "band.map"), band)
    ok = ~np.isnan(band)
    cy0, cx0 = H // 2, W // 2  # the fit's centre does not change the plane removed
    a = np.column_stack([np.ones(ok.sum()), (yy - cy0)[ok], (xx - cx0)[ok]])
    coef, *_ = np.linalg.lstsq(a, band[ok], rcond=None)
    flat = band - (coef[0] + coef[1] * (yy - cy0) + coef[2] * (xx - cx0))
    answer("band", largest((flat >= 500) & (flat <= 1500)), cam_h)
    # The same band, tighter, searched in a rectangle the block fills a quarter of: the plane is
    # still the whole map's.
    inside = np.zeros((H, W), bool)
    inside[40:90, 50:110] = True
    answer("band_window", largest((flat >= 850) & (flat <= 1150) & inside), cam_h)

    smooth = ndimage.gaussian_filter(rng.normal(0, 1, size=(H, W)), 3)
    surface = np.round(smooth / np.abs(smooth).max() * 3000)
    pw = 25
    pr, pc = 61, 37
    pattern = surface[pr:pr + pw, pc:pc + pw]
    write(os.path.join(out, "pattern.map"), pattern, 0, 0)
    write(os.path.join(out, "copy.map"), surface)
    score = match_template(surface, pattern)
    r, c = np.unravel_index(np.argmax(score), score.shape)
    centre = (c + (pw - 1) / 2.0, r + (pw - 1) / 2.0)
    region = np.zeros((H, W), bool)
    region[r:r + pw, c:c + pw] = True
    answer("copy", region, cam_h, centre)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
