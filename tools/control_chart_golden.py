#!/usr/bin/python3
"""The golden picture of a small control chart, drawn by PIL from the chart's formulas.

The chart: eight stored measurements in a drawing layer of 240 x 160 pixels, limits at two
standard deviations. numpy gives the mean and the sample standard deviation (ddof=1); the limits
are mean +- 2 s; the y range takes the values with 10 % of their range either side and the
limits with 10 % of their distance, and its axis is widened to the nice increment of its 7 ticks
(the range to the nice number at or above it, the increment for 6 steps to the nearest nice
number, the ends to multiples of it); the x range runs from measurement 1 to 8. The plot window
follows the 2-D plot layout of tools/plot2d_golden.py (the data window grown by its margins and
aspect factors, mapped to pixels in single precision, truncated after + 0.25).

Each pixel of the written picture is the class of what covers it: 0 outside the plot area, 1 the
plot area, 2 the trace through the measurements, 3 the centre line at the mean and the two
control limits (dashed in the chart, drawn whole here). Rows run from the top, as the picture is
shown.

Run: /usr/bin/python3 tools/control_chart_golden.py  (writes tests/data/plots/control_chart_golden.pgm)
"""
import math
import os
import sys

import numpy as np
from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plot2d_golden as layout  # noqa: E402

W, H = 240, 160
VALUES = [4.1, 5.3, 3.9, 6.2, 5.0, 4.4, 5.8, 5.1]
SIGMAS = 2
Y_TICKS = 7
OUTSIDE, AREA, TRACE, LINES = 0, 1, 2, 3


def nice_number(x, nearest):
    """1, 2, 5 or 10 times the power of ten of x: the nearest (cut at the geometric means) or
    the one at or above it."""
    e = math.floor(math.log10(x))
    f = x / 10.0 ** e
    if nearest:
        n = 1 if f <= 1.414 else 2 if f <= 3.16 else 5 if f <= 7.07 else 10
    else:
        n = 1 if f <= 1 else 2 if f <= 2 else 5 if f <= 5 else 10
    return n * 10.0 ** e


def nice_axis(lo, hi, ticks):
    step = nice_number(nice_number(hi - lo, False) / (ticks - 1), True)
    return math.floor(lo / step) * step, math.ceil(hi / step) * step


def main():
    v = np.array(VALUES)
    mean, s = v.mean(), v.std(ddof=1)
    ucl, lcl = mean + SIGMAS * s, mean - SIGMAS * s
    span = v.max() - v.min()
    ymax = max(v.max() + 0.1 * span, ucl + 0.1 * (ucl - lcl))
    ymin = min(v.min() - 0.1 * span, lcl - 0.1 * (ucl - lcl))
    ymin, ymax = nice_axis(ymin, ymax, Y_TICKS)
    xmin, xmax = 1.0, float(len(VALUES))
    layout.W, layout.H = W, H
    fx, fy = layout.factors(H / W)
    xs, ys = xmax - xmin, ymax - ymin
    to_dev = layout.Mapping(xmin - 0.4 * fx * xs, ymin - 0.23 * fy * ys, xmax + 0.14 * fx * xs, ymax + 0.09 * fy * ys)

    def px(x, y):  # a data point on the picture's rows
        dx, dy = to_dev(x, y)
        c, r = int(float(np.float32(np.float32(dx) + np.float32(0.25)))), int(float(np.float32(np.float32(dy) + np.float32(0.25))))
        return (c, H - 1 - r)

    img = Image.new("L", (W, H), OUTSIDE)
    draw = ImageDraw.Draw(img)
    (x0, y0), (x1, y1) = px(xmin, ymin), px(xmax, ymax)
    draw.rectangle([x0, y1, x1, y0], fill=AREA)
    for level in (mean, ucl, lcl):
        draw.line([px(xmin, level), px(xmax, level)], fill=LINES)
    draw.line([px(i + 1.0, y) for i, y in enumerate(VALUES)], fill=TRACE)
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "plots",
                       "control_chart_golden.pgm")
    img.save(out)


if __name__ == "__main__":
    main()
