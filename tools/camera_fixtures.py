#!/usr/bin/python3
"""Writes the camera's bad-pixel file the way the camera calibration does, from a list of pixels,
for the tests of the phase acquisition chain; an independent writer of the documented text format.

Usage: camera_fixtures.py PATH MODE UNDER WIDTH HEIGHT RATE X,Y [X,Y ...]
  one block (mode slot, subsampling, frame size, rate), the pixels in the order given.
"""
import sys


def main():
    path, mode, under, width, height, rate = sys.argv[1:7]
    pixels = [tuple(int(v) for v in p.split(",")) for p in sys.argv[7:]]
    with open(path, "w", newline="\n") as f:
        f.write("# Quor Bad Camera Pixel File\n# Modified Thu Jan  1 00:00:00 2026\n")
        f.write('# User "fixture" on host "sim"\n#\n# [ grabMode grabUnder grabWidth grabHeight grabRate ]\n\n')
        f.write("[ %d\t%d\t%d\t%d\t%.2f ]\n" % (int(mode), int(under), int(width), int(height), float(rate)))
        for x, y in pixels:
            f.write("%d\t%d\n" % (x, y))
        f.write("\n")


if __name__ == "__main__":
    main()
