#!/usr/bin/python3
"""Reads an 8-bit BMP file with Pillow and prints what an outside reader makes of it: the size,
the mode (Pillow reads a palette that is exactly the 256-entry grey ramp as the grey mode "L"),
whether the palette is that ramp, the resolution in pixels per metre, and then the pixel rows
from the top, values separated by blanks.

Usage: read_grey_bmp.py FILE"""
import sys

from PIL import Image

im = Image.open(sys.argv[1])
w, h = im.size
pal = im.getpalette()
grey = im.mode == "L" or (pal is not None and all(pal[3 * i:3 * i + 3] == [i, i, i] for i in range(256)))
dpi = im.info.get("dpi", (0, 0))
print(w, h, im.mode, "grey" if grey else "other", round(dpi[0] / 0.0254), round(dpi[1] / 0.0254))
px = im.load()
for y in range(h):
    print(" ".join(str(px[x, y]) for x in range(w)))
