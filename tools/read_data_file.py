#!/usr/bin/python3
"""Reads the phase map of a binary data file with numpy alone.

    read_data_file.py FILE      prints width, height, camera size, phase_res, then the values
                                row by row ("nan" for no data)
    read_data_file.py --header FILE
                                prints the measurement time (seconds since 1970, UTC) and the
                                lateral resolution (metres per pixel)
    read_data_file.py --markers FILE
                                prints the calibration markers of a 4096-byte header: a line
                                "test" and a line "reference", each the count then x y of each
                                point
"""
import struct
import sys

import numpy as np


def read(path):
    data = open(path, "rb").read()
    header_size = struct.unpack_from(">i", data, 6)[0]
    ac_bytes = struct.unpack_from(">i", data, 60)[0]
    width, height = struct.unpack_from(">hh", data, 68)
    cn_bytes = struct.unpack_from(">i", data, 72)[0]
    assert cn_bytes == 4 * width * height
    phase = np.frombuffer(data, ">i4", width * height, header_size + ac_bytes).reshape(height, width)
    attrs = dict(camera_width=struct.unpack_from(">h", data, 234)[0],
                 camera_height=struct.unpack_from(">h", data, 236)[0],
                 phase_res=struct.unpack_from(">h", data, 218)[0],
                 time_stamp=struct.unpack_from(">i", data, 76)[0],
                 lateral_res=struct.unpack_from(">f", data, 184)[0])
    return phase, attrs


def markers(path):
    data = open(path, "rb").read()
    assert struct.unpack_from(">i", data, 6)[0] == 4096, "the markers are in the 4096-byte header"
    kinds = {}
    for name, at in (("test", 1454), ("reference", 1512)):
        n = struct.unpack_from(">h", data, at)[0]
        kinds[name] = [struct.unpack_from(">ff", data, at + 2 + 8 * i) for i in range(n)]
    return kinds


if __name__ == "__main__":
    if sys.argv[1] == "--header":
        _, attrs = read(sys.argv[2])
        print(attrs["time_stamp"], repr(attrs["lateral_res"]))
        sys.exit(0)
    if sys.argv[1] == "--markers":
        for name, points in markers(sys.argv[2]).items():
            print(name, len(points), " ".join("%g %g" % p for p in points))
        sys.exit(0)
    phase, attrs = read(sys.argv[1])
    print(phase.shape[1], phase.shape[0], attrs["camera_width"], attrs["camera_height"], attrs["phase_res"])
    for row in phase:
        print(" ".join("nan" if v >= 0x7FFFFFF8 else str(v) for v in row))
