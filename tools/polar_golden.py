#!/usr/bin/python3
"""The golden picture of a small polar plot, drawn by PIL from the polar formulas alone.

The plot: a drawing layer of 200 x 180 pixels, 5 rings, the mean circle shown, and one curve
y(t) = 2 + 2 cos(3 t) sampled every 5 degrees from t = 0 to 360. From the layout: the centre is
(w / 2, (h - 20) / 2) = (100, 80), the rings lie (min(cx, cy) - 20) / 5 = 12 pixels apart, the
outer ring at 60; the data span 0 .. 4 gives the automatic radial range -1 .. 5 (a quarter of the
span either side), so a height y lies at (y + 1) * 60 / 6 pixels and the mean circle (value 0)
at 10. Points are truncated toward zero in a frame whose y counts up from the bottom row; rings
and the mean circle are 361-point polygons, the 24 spokes reach one pixel past the outer ring,
and the curve runs at angle -t (below the centre at t = pi/2) and closes on its first point.

Each pixel of the written picture is the class of what covers it, drawn in the plot's order
(grid, mean circle, curve): 0 background, 1 grid, 2 curve, 3 mean circle. Dashed lines are drawn
whole: a test checks that what the plot draws lies on these features, and that the solid ones
are drawn along their length. Rows run from the top, as the picture is shown.

Run: /usr/bin/python3 tools/polar_golden.py  (writes tests/data/plots/polar_golden.pgm)
"""
import math
import os

from PIL import Image, ImageDraw

W, H = 200, 180
RINGS = 5
BACKGROUND, GRID, CURVE, MEAN = 0, 1, 2, 3


def main():
    cx, cy = W // 2, (H - 20) // 2
    spacing = (min(cx, cy) - 20) // RINGS
    outer = RINGS * spacing
    samples = [(math.radians(d), 2 + 2 * math.cos(3 * math.radians(d))) for d in range(0, 361, 5)]
    lo, hi = min(y for _, y in samples), max(y for _, y in samples)
    r_min, r_max = lo - 0.25 * (hi - lo), hi + 0.25 * (hi - lo)
    scale = outer / (r_max - r_min)

    def dev(x, y):  # a point of the upward frame, truncated, on the picture's rows
        return (int(x), H - 1 - int(y))

    img = Image.new("L", (W, H), BACKGROUND)
    draw = ImageDraw.Draw(img)
    for k in range(1, RINGS + 1):
        r = k * spacing
        ring = [dev(cx + r, cy)] + [dev(cx + r * math.cos(math.radians(d)), cy + r * math.sin(math.radians(d)))
                                    for d in range(0, 361)]
        draw.line(ring, fill=GRID)
    reach = outer + 1
    for d in range(0, 360, 15):
        a = math.radians(d)
        draw.line([dev(cx, cy), dev(cx + reach * math.cos(a), cy + reach * math.sin(a))], fill=GRID)
    rm = (0 - r_min) * scale
    mean = [dev(cx + rm, cy)] + [dev(cx + rm * math.cos(math.radians(d)), cy - rm * math.sin(math.radians(d)))
                                 for d in range(1, 361)]
    draw.line(mean, fill=MEAN)
    first = dev(cx + (samples[0][1] - r_min) * scale, cy)
    curve = [first]
    for t, y in samples[1:]:
        r = (y - r_min) * scale
        curve.append(dev(cx + r * math.cos(t), cy - r * math.sin(t)))
    curve.append(first)
    draw.line(curve, fill=CURVE)
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "plots", "polar_golden.pgm")
    img.save(out)


if __name__ == "__main__":
    main()
