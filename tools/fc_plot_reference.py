#!/usr/bin/python3
"""The plot area of a filled plot as colour indexes, worked out independently with numpy.

Reads a case (JSON) and the map's values (little-endian int32, rows top-down), and writes the
colour index of every pixel of the plot area (int32, rows top-down, width A = the plot area's
width, height H = the image height). It follows the plot's rules as written down for it:

- colour fit: levels at 99.5 % and 0.5 % of a 10000-bin histogram from the smallest to the largest
  valid value (the fixtures make the bin width a whole number, so every value falls into one bin);
  a level is lo + trunc(float32(bin edge) * float32((hi - lo) / 10000));
- the 2000-entry table: the colour set spread between the levels (whole range without them), the
  entries below and above them the set's first and last colours; then the clip values: from the
  high clip's entry on the high clip colour, up to the low clip's entry the low clip colour;
- a value v (clamped to the table's range) takes entry (v - min) * 2000 // (max - min + 1); a value
  at or above 0x7FFFFFF8 the no-data colour;
- layout: the smallest reduction r with ceil(d / r) inside the area, else the largest
  magnification m up to 50; zoomed ("zoom": 1) and still one to one, the largest fraction p / q (q from 2 to
  8) that fits, each pixel (x, y) showing the point (x q // p, y q // p); the picture centred ((A - w + 1) // 2, (H - h + 1) // 2); a reduced
  picture samples every r-th point, a magnified one repeats each point m x m times; around the
  picture the background colour.

    /usr/bin/python3 tools/fc_plot_reference.py case.json map.i32 out.i32
"""
import json
import math
import sys

import numpy as np

NONE = 0x7FFFFFF8
COUNT = 2000
BINS = 10000


def levels(valid):
    lo, hi = int(valid.min()), int(valid.max())
    n = valid.size
    width = (hi - lo + 1) // BINS
    if width * BINS != hi - lo + 1:
        raise SystemExit("fixture: the value range must be a multiple of 10000")
    counts = np.bincount((valid - lo) // width, minlength=BINS)
    step = np.float32(np.float32(hi - lo) / np.float32(BINS))
    t_up, t_lo = int((1 - 99.5 / 100) * n), int(n * 0.5 / 100)
    upper, lower = hi, lo
    top = np.cumsum(counts[::-1])
    k = int(np.argmax(top > t_up))
    i = BINS - 1 - k
    upper = min(lo + int(np.float32(i + 1) * step), hi)
    bottom = np.cumsum(counts)
    j = int(np.argmax(bottom > t_lo))
    lower = lo + int(np.float32(j) * step)
    return lower, upper


def table(case, lower, upper):
    tmin, tmax = case["min"], case["max"]
    colours = case["set"]
    size = len(colours)
    u = COUNT / (float(tmax - tmin) + 1.0)

    def inside(v):
        return v != NONE and tmin <= v <= tmax

    n = int(u * (lower - tmin)) if inside(lower) else 0
    i = int(u * (upper - tmin)) if inside(upper) else COUNT
    w = size / (i - n) if i > n else 0.0
    entries = np.empty(COUNT, dtype=np.int64)
    for j in range(COUNT):
        if j < n:
            entries[j] = colours[0]
        elif j >= i:
            entries[j] = colours[-1]
        else:
            entries[j] = colours[int((j - n) * w)]
    hc, lc = case["high_clip"], case["low_clip"]
    if hc != NONE and hc <= tmax:
        entries[max(int((hc - tmin) * u) - n, 0):] = case["high_clip_colour"]
    if lc != NONE and lc >= tmin:
        entries[:min(int((lc - tmin) * u) + n, COUNT - 1) + 1] = case["low_clip_colour"]
    return entries


def picture(case, values):
    h, w = values.shape
    a, hh = case["A"], case["H"]
    r = 1
    while -(-w // r) > a or -(-h // r) > hh:
        r += 1
    m = 1
    if r == 1:
        m = next((k for k in range(50, 1, -1) if w * k <= a and h * k <= hh), 1)
    if r == 1 and m == 1 and case.get("zoom", 0):
        # Zoomed and left one to one with room to spare: the largest fraction p / q, q up to 8.
        p, q = 1, 1
        for d in range(2, 9):
            n = min(a * d // w, hh * d // h)
            if n > d and n * q > p * d:
                p, q = n, d
        if p > q:
            g = math.gcd(p, q)
            p, q = p // g, q // g
            pw, ph = w * p // q, h * p // q
            rows = np.minimum(np.arange(ph) * q // p, h - 1)
            cols = np.minimum(np.arange(pw) * q // p, w - 1)
            return values[np.ix_(rows, cols)], (a - pw + 1) // 2, (hh - ph + 1) // 2
    sampled = values[::r, ::r]
    pw, ph = sampled.shape[1] * m, sampled.shape[0] * m
    return np.repeat(np.repeat(sampled, m, axis=0), m, axis=1), (a - pw + 1) // 2, (hh - ph + 1) // 2


def main():
    case = json.load(open(sys.argv[1]))
    values = np.fromfile(sys.argv[2], dtype="<i4").astype(np.int64).reshape(case["height"], case["width"])
    lower = upper = NONE
    if case["color_fit"]:
        lower, upper = levels(values[values < NONE])
    entries = table(case, lower, upper)
    tmin, tmax = case["min"], case["max"]
    clamped = np.clip(values, tmin, tmax)
    index = ((clamped - tmin) * COUNT) // (tmax - tmin + 1)
    colours = np.where(values >= NONE, case["no_data_colour"], entries[np.clip(index, 0, COUNT - 1)])
    pic, x0, y0 = picture(case, colours)
    out = np.full((case["H"], case["A"]), case["background"], dtype=np.int64)
    out[y0:y0 + pic.shape[0], x0:x0 + pic.shape[1]] = pic
    out.astype("<i4").tofile(sys.argv[3])


if __name__ == "__main__":
    main()
