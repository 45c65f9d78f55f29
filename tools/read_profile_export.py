#!/usr/bin/python3
"""Reads a profile plot's text export back as an outside program would.

usage: read_profile_export.py <file> <layout 0|1|2> <header lines to skip>
Layout 0 (aligned columns of 20 characters with two-blank separators) is read with
numpy.genfromtxt by fixed widths; layouts 1 and 2 with the csv module (comma, tab). Prints one
line per data row: the numbers of its cells, "nan" for "NO_DATA" or an empty cell.
"""
import csv
import sys

import numpy as np


def number(text):
    t = text.strip()
    return float("nan") if t in ("", "NO_DATA") else float(t)


def main():
    path, layout, skip = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    with open(path, newline="") as f:
        lines = f.read().split("\n")[skip:]
    lines = [l for l in lines if l != ""]
    rows = []
    if layout == 0:
        if lines:
            cells = (len(lines[0]) + 1) // 22 * 2
            widths = [20, 2] * (cells // 2)
            data = np.genfromtxt(lines, delimiter=widths, dtype=str, autostrip=False)
            data = np.atleast_2d(data)
            for r in data:
                rows.append([number(c) for c in r[::2]])
    else:
        for r in csv.reader(lines, delimiter="," if layout == 1 else "\t"):
            rows.append([number(c) for c in r])
    for r in rows:
        print(" ".join(repr(v) for v in r))


if __name__ == "__main__":
    main()
