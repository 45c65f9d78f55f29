#!/usr/bin/python3
"""A synthetic slider's region model (intensity and region ids) and raw intensity images of the
slider shifted and turned, for the second ABS geometry application's pre-connect extraction, with
where OpenCV's matchTemplate (normalised correlation coefficient, the template turned over a range of
angles with warpAffine) finds it. Writes tests/data/slider/pre_connect.txt in the form
tests/analysis/slider_reference.h reads:

  map model.intensity W H, map model.regions W H     the model ("x": no region)
  map NAME W H                                       a raw intensity image
  ref NAME found | X Y ANGLE SCORE                   OpenCV's placement: template centre (column +
                                                     width / 2, row + height / 2), degrees

The turning rule is the program's: the turned map at (X, Y) takes the source at
  xs = cx + cos a (X - cx) - sin a (Y - cy),  ys = cy + sin a (X - cx) + cos a (Y - cy).
Run from the repository root: /usr/bin/python3 tools/pre_connect_reference.py
"""
import os

import cv2
import numpy as np

from slider_fixture_text import NO_DATA, map_lines

out = []
TW, TH = 44, 34   # the model's window
IW, IH = 120, 100  # the raw images
BACK = 40

# The model: background, a slider body with two bright rails, a dark cavity and one pad at the
# trailing edge of the left rail (so that no half turn looks the same).
model = np.full((TH, TW), BACK, np.float64)
ids = np.full((TH, TW), NO_DATA, np.int64)
model[5:29, 6:38] = 90            # the slider's cavity
ids[5:29, 6:38] = 2048
model[5:29, 6:14] = 200           # left rail
ids[5:29, 6:14] = 130
model[5:29, 30:38] = 210          # right rail
ids[5:29, 30:38] = 144
model[22:28, 15:22] = 250         # the pad
ids[22:28, 15:22] = 8194


def place(angle, cx, cy):
    """The model turned by angle about its own centre and put with that centre at (cx, cy) of a
    background image, sampled bilinearly."""
    img = np.full((IH, IW), BACK, np.float64)
    a = np.deg2rad(angle)
    Y, X = np.mgrid[0:IH, 0:IW].astype(np.float64)
    # Image point -> turned-template point -> source template point.
    tx, ty = X - cx + TW / 2, Y - cy + TH / 2
    ccx, ccy = TW // 2, TH // 2
    xs = ccx + np.cos(a) * (tx - ccx) - np.sin(a) * (ty - ccy)
    ys = ccy + np.sin(a) * (tx - ccx) + np.cos(a) * (ty - ccy)
    x0, y0 = np.floor(xs).astype(int), np.floor(ys).astype(int)
    fx, fy = xs - x0, ys - y0
    inside = (x0 >= 0) & (y0 >= 0) & (x0 + 1 < TW) & (y0 + 1 < TH)
    x0c, y0c = np.clip(x0, 0, TW - 2), np.clip(y0, 0, TH - 2)
    v = (model[y0c, x0c] * (1 - fx) * (1 - fy) + model[y0c, x0c + 1] * fx * (1 - fy) +
         model[y0c + 1, x0c] * (1 - fx) * fy + model[y0c + 1, x0c + 1] * fx * fy)
    img[inside] = v[inside]
    return np.rint(img).astype(np.int64)


def opencv_find(img, angles):
    """The best placement over the angles: the template turned by the program's rule with
    warpAffine (inverse map), matchTemplate's normalised coefficient, its maximum."""
    best = None
    t0 = model.astype(np.float32)
    for a in angles:
        r = np.deg2rad(a)
        c, s = np.cos(r), np.sin(r)
        ccx, ccy = TW // 2, TH // 2
        M = np.array([[c, -s, ccx - c * ccx + s * ccy], [s, c, ccy - s * ccx - c * ccy]], np.float32)
        t = cv2.warpAffine(t0, M, (TW, TH), flags=cv2.INTER_LINEAR | cv2.WARP_INVERSE_MAP,
                           borderMode=cv2.BORDER_CONSTANT, borderValue=BACK)
        res = cv2.matchTemplate(img.astype(np.float32), t, cv2.TM_CCOEFF_NORMED)
        _, score, _, loc = cv2.minMaxLoc(res)
        if best is None or score > best[3]:
            best = (loc[0] + TW / 2, loc[1] + TH / 2, float(a), float(score))
    return best


out.extend(map_lines("model.intensity", model.astype(np.int64)))
out.extend(map_lines("model.regions", ids))
cases = [("shifted", 0.0, 57.0, 46.0, [0.0]),
         ("turned", 12.0, 63.0, 51.0, np.round(np.arange(-20, 20.01, 0.1), 1))]
for name, angle, cx, cy, angles in cases:
    img = place(angle, cx, cy)
    out.extend(map_lines(name, img))
    x, y, a, score = opencv_find(img, angles)
    out.append(f"ref {name} found | {x!r} {y!r} {a!r} {score!r}")

path = os.path.join("tests", "data", "slider", "pre_connect.txt")
with open(path, "w") as f:
    f.write("\n".join(out) + "\n")
print("wrote", path)
