#!/usr/bin/env python3
"""Reads a ramp configuration file as its line format defines it and prints one line per ramp:
type word, file name and slope (nm per frame). Comment lines start with "#"; blank lines part the
groups. Every ramp line holds eleven fields: type, file name ("+" when derived from the ramp
data file above it), scan length, camera rate, interlace, grab skip, fringes per frame, slope,
objective magnification, scan calibration and the hide flag; a line of any other shape stops the
reader with an error.

Usage: read_ramp_config.py FILE
"""
import sys


def main():
    for number, line in enumerate(open(sys.argv[1]), 1):
        fields = line.split()
        if not fields or fields[0].startswith("#"):
            continue
        if len(fields) != 11:
            sys.exit("line %d: %d fields" % (number, len(fields)))
        kind, name = fields[0], fields[1]
        for k in (2, 3, 6, 7, 8, 9):
            float(fields[k])
        for k in (4, 5, 10):
            int(fields[k])
        if kind not in ("PMI", "SWLI", "BTW") and not (kind.startswith("BTW") and kind[3:].isdigit()):
            sys.exit("line %d: type %s" % (number, kind))
        print(kind, name, fields[7])


main()
