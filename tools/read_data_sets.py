#!/usr/bin/python3
"""Walks the data sets of a binary data file with numpy alone.

    read_data_sets.py FILE      prints one line per data set: its surface type, the phase map's
                                width and height, the sum of its valid values, the number of
                                intensity bytes and the comment
    read_data_sets.py FILE --heights
                                the same, each line followed by the number of valid points and
                                their mean height in metres (counts x intf_scale_factor x
                                wavelength / R, R the counts per fringe of the phase resolution)
"""
import struct
import sys

import numpy as np

NO_DATA = 0x7FFFFFF8
COUNTS_PER_FRINGE = {0: 4096, 1: 32768, 2: 131072}


def data_sets(path, heights=False):
    data = open(path, "rb").read()
    at = 0
    while at < len(data):
        header_size = struct.unpack_from(">i", data, at + 6)[0]
        ac_bytes = struct.unpack_from(">i", data, at + 60)[0]
        width, height = struct.unpack_from(">hh", data, at + 68)
        cn_bytes = struct.unpack_from(">i", data, at + 72)[0]
        comment = data[at + 80:at + 162].split(b"\0")[0].decode("latin-1")
        surface_type = struct.unpack_from("<h", data, at + 670)[0]
        phase = np.frombuffer(data, ">i4", cn_bytes // 4, at + header_size + ac_bytes)
        valid = phase[phase < NO_DATA].astype(np.int64)
        row = [surface_type, width, height, int(valid.sum()), ac_bytes, comment]
        if heights:
            scale, wavelength = struct.unpack_from(">ff", data, at + 164)
            phase_res = struct.unpack_from(">h", data, at + 218)[0]
            per_count = scale * wavelength / COUNTS_PER_FRINGE[phase_res]
            row += [valid.size, float(valid.mean()) * per_count if valid.size else float("nan")]
        yield row
        at += header_size + ac_bytes + cn_bytes


if __name__ == "__main__":
    for s in data_sets(sys.argv[1], "--heights" in sys.argv[2:]):
        print(*s)
