#!/usr/bin/python3
"""The map picture of a filled plot of a binary data file, drawn by matplotlib.

Reads a case (JSON) and writes the picture as a PNG of exactly (width * zoom) x (height * zoom)
pixels: the file's height map (big-endian int32 after the header and the intensity data), each
point a zoom x zoom block (nearest-neighbour imshow filling the whole figure), holes (values at or
above 0x7FFFFFF8) in the no-data colour. The colours are a 2000-entry table over [min, max] (the
valid values' range when the case gives none) with the colour set spread over it, entry j taking
set[int(j * (len(set) / 2000))]; a value v takes entry floor((v - min) * 2000 / (max - min + 1)),
which matplotlib's BoundaryNorm does with 2001 boundaries. Prints the range used.

    /usr/bin/python3 tools/fc_plot_matplotlib.py case.json out.png

case.json: {"file": "<data file>", "set": ["#rrggbb", ...], "no_data": "#rrggbb", "zoom": 1,
            "min": <int, optional>, "max": <int, optional>, "remove": "plane" (optional)}

With "remove": "plane" the map drawn is what is left after piston and tilt are removed: the valid
heights minus their least-squares plane, rounded to whole counts as a map keeps them, and the range
is that residual's.
"""
import json
import os
import sys

import numpy as np

import matplotlib
matplotlib.use('Agg')
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.colors import BoundaryNorm, ListedColormap  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from read_data_file import read  # noqa: E402

NONE = 0x7FFFFFF8
COUNT = 2000


def main():
    case = json.load(open(sys.argv[1]))
    z = read(case['file'])[0].astype(np.int64)
    valid = z < NONE
    if case.get('remove') == 'plane':
        y, x = np.nonzero(valid)
        a = np.column_stack([np.ones(x.size), x, y]).astype(np.float64)
        v = z[valid].astype(np.float64)
        flat = np.zeros(z.shape)
        flat[valid] = v - a @ np.linalg.lstsq(a, v, rcond=None)[0]
        z = np.where(valid, np.rint(flat), NONE).astype(np.int64)
    lo = case.get('min', int(z[valid].min()))
    hi = case.get('max', int(z[valid].max()))
    colours = case['set']
    step = len(colours) / COUNT
    table = [colours[int(j * step)] for j in range(COUNT)]
    cmap = ListedColormap(table)
    cmap.set_bad(case['no_data'])
    norm = BoundaryNorm(lo + np.arange(COUNT + 1) * ((hi - lo + 1) / COUNT), COUNT)
    zoom = case.get('zoom', 1)
    h, w = z.shape
    dpi = 100
    fig = plt.figure(figsize=(w * zoom / dpi, h * zoom / dpi), dpi=dpi)
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_axis_off()
    ax.imshow(np.ma.masked_array(np.clip(z, lo, hi), ~valid), cmap=cmap, norm=norm, interpolation='nearest',
              aspect='auto', origin='upper')
    fig.savefig(sys.argv[2], dpi=dpi)
    print(lo, hi)


if __name__ == '__main__':
    main()
