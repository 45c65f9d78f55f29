#!/usr/bin/python3
"""Reads a ramp data file with numpy alone and prints what it holds, one "field value" line each:
the named header fields (magicNumber ... wavelenSelect, reserved180 as four words), then
"points N" and "point K VALUE" for each point.

The layout: a 328-byte header whose first 42 words (bytes 0-167) are big-endian and whose
following words are little-endian, then nPoints 16-bit big-endian points. Floats print with
repr of their single-precision value converted to double, so a reader can compare them exactly.

Usage: read_ramp_file.py FILE
"""
import sys

import numpy as np

BIG = [
    ("magicNumber", "i4"), ("rampType", "i4"), ("pztID", "i4"), ("rampID", "i4"), ("nPoints", "i4"),
    ("rampUp", "i4"), ("rampStart", "i4"), ("rampLinear", "i4"), ("rampEnd", "i4"),
    ("sampleClkFreq", "f4"), ("cameraRate", "f4"), ("updateRate", "i4"), ("grabSkip", "i4"),
    ("rampSlope", "f4"), ("trigStartAddr", "i4"), ("trigEndAddr", "i4"), ("rampGainDflt", "i4"),
    ("rampTriple", "f4", (3,)), ("scanLen", "f4"), ("polar", "i4"), ("offset", "i4"),
    ("nBuckets", "i4"), ("rampLin", "f4"), ("rampTrim", "f4"), ("cameraPClock", "f4"),
    ("cameraHPeriod", "i4"), ("cameraVPeriod", "i4"), ("cameraInterlace", "i4"), ("rampMux", "i4"),
    ("instrBdType", "i4"), ("compGain", "i4"), ("compFilter", "i4"), ("leakage", "i4"),
    ("adcMin", "i4"), ("adcMax", "i4"), ("adcFirst", "i4"), ("adcMid", "i4"), ("adcLast", "i4"),
    ("scanCal", "f4"), ("reserved164", "i4"),
]
LITTLE = [("fringesPerFrame", "f4"), ("objMag", "f4"), ("wavelenSelect", "i4"),
          ("reserved180", "i4", (4,))]


def dtype(fields, order):
    return np.dtype([(f[0], order + f[1]) + tuple(f[2:]) for f in fields])


def read(path):
    raw = np.fromfile(path, dtype=np.uint8)
    big, little = dtype(BIG, ">"), dtype(LITTLE, "<")
    assert big.itemsize == 168 and big.itemsize + little.itemsize == 196
    if raw.size < 328:
        raise ValueError("short header")
    head = raw[:168].view(big)[0]
    tail = raw[168:196].view(little)[0]
    n = int(head["nPoints"])
    points = raw[328:328 + 2 * n].view(">u2")
    if points.size != n:
        raise ValueError("missing points")
    fields = {}
    for rec, fs in ((head, BIG), (tail, LITTLE)):
        for f in fs:
            fields[f[0]] = rec[f[0]]
    return fields, points


def main():
    fields, points = read(sys.argv[1])
    for name, value in fields.items():
        values = np.atleast_1d(value)
        for i, v in enumerate(values):
            key = name if values.size == 1 and np.ndim(value) == 0 else "%s[%d]" % (name, i)
            print(key, repr(float(v)) if values.dtype.kind == "f" else int(v))
    print("points", points.size)
    for k, v in enumerate(points):
        print("point", k, int(v))


if __name__ == "__main__":
    main()
