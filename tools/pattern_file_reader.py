#!/usr/bin/env python3
"""A small reader of stage-control pattern files and of pattern position / status map files,
written from the formats' description alone, for tests to check what the application wrote.

  pattern_file_reader.py pattern FILE   prints one line per value, "key<TAB>value": each keyword's
                                        value (numbers as Python floats print them, names as
                                        written), its unit word as "<Key>.unit", each coordinate
                                        line as "coord<TAB>x<TAB>y<TAB>label" and each map row as
                                        "map<TAB>row"
  pattern_file_reader.py grid FILE      prints header, cols, rows and cells of a map file the same way
"""
import sys

NUMERIC = {
    "Version", "NumRows", "NumCols", "NumCircles", "NumRadials", "RowSpc", "ColSpc", "Radius1",
    "Radius2", "SecNumRows", "SecNumCols", "SecRowSpc", "SecColSpc", "Rotation", "OriginX",
    "OriginY", "OriginT", "LoadX", "LoadY", "LoadT", "PauseBefore", "PauseAfter",
}


def read_pattern(path):
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").splitlines()
    out = {"header": lines[0] if lines else ""}
    i = 1
    while i < len(lines):
        line = lines[i].strip()
        i += 1
        if not line or line.startswith("#"):
            continue
        key, _, rest = line.partition(" ")
        if key == "BeginMap":
            rows = []
            while lines[i].strip() != "EndMap":
                rows.append(lines[i].strip())
                i += 1
            i += 1
            out["map"] = rows
        elif key == "BeginCoords":
            out["BeginCoords.unit"] = rest
            coords = []
            while lines[i].strip() != "EndCoords":
                pair, _, label = lines[i].partition("\t\t")
                x, y = pair.split(",")
                coords.append([float(x), float(y), label])
                i += 1
            i += 1
            out["coords"] = coords
        elif key in NUMERIC:
            words = rest.split(" ")
            out[key] = float(words[0])
            if len(words) > 1:
                out[key + ".unit"] = words[1]
        elif key in ("StartCmd", "EndCmd"):
            assert rest.startswith('"') and rest.endswith('"'), line
            out[key] = rest[1:-1]
        else:
            out[key] = rest
    return out


def read_grid(path):
    with open(path) as f:
        lines = f.read().split("\n")
    header = lines[0]
    col_numbers = [int(w) for w in lines[1].split()]
    assert col_numbers == list(range(1, len(col_numbers) + 1)), lines[1]
    cells = []
    rows = 0
    for line in lines[2:]:
        words = line.split()
        if not words:
            continue
        rows += 1
        assert int(words[0]) == rows, line
        assert len(words) - 1 == len(col_numbers), line
        cells.extend(words[1:])
    return {"header": header, "cols": len(col_numbers), "rows": rows, "cells": "".join(cells)}


def main():
    kind, path = sys.argv[1], sys.argv[2]
    values = read_pattern(path) if kind == "pattern" else read_grid(path)
    for key, value in values.items():
        if key == "coords":
            for x, y, label in value:
                print("coord\t%r\t%r\t%s" % (x, y, label))
        elif key == "map":
            for row in value:
                print("map\t" + row)
        else:
            print("%s\t%s" % (key, repr(value) if isinstance(value, float) else value))


if __name__ == "__main__":
    main()
