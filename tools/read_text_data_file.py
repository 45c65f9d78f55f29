#!/usr/bin/python3
"""Reads the phase map of the program's text data files with plain Python and numpy.

    read_text_data_file.py asc|xyz|sdf FILE   prints x y width height of the map, then its values
                                              row by row ("nan" for no data): counts for asc and
                                              sdf (the data offset added back), micrometres for xyz
    read_text_data_file.py zxg FILE           prints the grid's columns, rows and point lines
"""
import sys

import numpy as np

NO_DATA = 2147483640  # the first of the no-data codes of a count
SDF_NO_VALUE = 0xFFFFFFFF


def read_asc(lines):
    x, y, w, h = map(int, lines[3].split())
    # Header "#", the intensity block (empty without frames) and its "#", the phase block, "#".
    marks = [i for i, l in enumerate(lines) if l.strip() == "#"]
    values = [int(t) for l in lines[marks[1] + 1:marks[2]] for t in l.split()]
    z = np.array(values[: w * h], dtype=float).reshape(h, w)
    z[z >= NO_DATA] = np.nan
    return x, y, z


def read_xyz(lines):
    start = lines.index("#") + 1
    points = []
    for l in lines[start:]:
        if l.strip() == "#":
            break
        if not l.strip():
            continue
        t = l.split(None, 2)
        points.append((int(t[0]), int(t[1]), np.nan if t[2].strip() == "No Data" else float(t[2])))
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    x0, y0 = min(xs), min(ys)
    z = np.full((max(ys) - y0 + 1, max(xs) - x0 + 1), np.nan)
    for px, py, v in points:
        z[py - y0, px - x0] = v
    return x0, y0, z


def read_sdf(lines):
    keys = {}
    i = 1
    while lines[i] != "*":
        k, v = lines[i].split("=")
        keys[k.strip()] = v.strip()
        i += 1
    w, h = int(keys["NumPoints"]), int(keys["NumProfiles"])
    end = lines.index("*", i + 1)
    values = [int(t) for l in lines[i + 1:end] for t in l.split()]
    offset = int(lines[end + 1].split("=")[1])
    z = np.array(values, dtype=float).reshape(h, w)
    z[z == SDF_NO_VALUE] = np.nan
    return 0, 0, z + offset


def main(kind, path):
    lines = open(path).read().replace("\r", "").split("\n")
    if kind == "zxg":
        nx, ny = map(int, lines[0].split()[:2])
        print(nx, ny, sum(1 for l in lines[1:] if l.strip()))
        return
    x, y, z = {"asc": read_asc, "xyz": read_xyz, "sdf": read_sdf}[kind](lines)
    print(x, y, z.shape[1], z.shape[0])
    for row in z:
        print(" ".join("nan" if np.isnan(v) else repr(float(v)) for v in row))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
