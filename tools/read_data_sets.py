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


def read_sets(path):
    """Each data set as a dict: its surface type, the phase map (height x width counts, NO_DATA
    where there is none), the metres a count stands for, the lateral resolution (metres a pixel),
    the intensity bytes and the comment."""
    data = open(path, "rb").read()
    at = 0
    while at < len(data):
        header_size = struct.unpack_from(">i", data, at + 6)[0]
        ac_bytes = struct.unpack_from(">i", data, at + 60)[0]
        width, height = struct.unpack_from(">hh", data, at + 68)
        cn_bytes = struct.unpack_from(">i", data, at + 72)[0]
        scale, wavelength = struct.unpack_from(">ff", data, at + 164)
        phase_res = struct.unpack_from(">h", data, at + 218)[0]
        yield dict(type=struct.unpack_from("<h", data, at + 670)[0],
                   phase=np.frombuffer(data, ">i4", cn_bytes // 4, at + header_size + ac_bytes).reshape(height, width),
                   per_count=scale * wavelength / COUNTS_PER_FRINGE.get(phase_res, 0) if phase_res in COUNTS_PER_FRINGE
                   else float("nan"),
                   lateral=struct.unpack_from(">f", data, at + 184)[0],
                   ac_bytes=ac_bytes,
                   comment=data[at + 80:at + 162].split(b"\0")[0].decode("latin-1"))
        at += header_size + ac_bytes + cn_bytes


def data_sets(path, heights=False):
    for s in read_sets(path):
        phase = s["phase"].ravel()
        valid = phase[phase < NO_DATA].astype(np.int64)
        height, width = s["phase"].shape
        row = [s["type"], width, height, int(valid.sum()), s["ac_bytes"], s["comment"]]
        if heights:
            row += [valid.size, float(valid.mean()) * s["per_count"] if valid.size else float("nan")]
        yield row


if __name__ == "__main__":
    for s in data_sets(sys.argv[1], "--heights" in sys.argv[2:]):
        print(*s)
