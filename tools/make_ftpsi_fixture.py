#!/usr/bin/env python3
"""Writes the small wavelength-tuning acquisition file used by the tests and the fuzz corpus.

The layout is transcribed here independently of the C++ writer, so that the reader is checked
against a file it did not produce. Run from the top of the tree:
    /usr/bin/python3 tools/make_ftpsi_fixture.py
"""
import os
import struct

HEADER = 4096
X, Y, W, H = 3, 2, 5, 3
BUCKETS = 2
N = W * H


def frames():
    # bucket b, row r, column c -> (b * 50 + r * 10 + c) & 0xFF, 8-bit
    return bytes((b * 50 + r * 10 + c) & 0xFF for b in range(BUCKETS) for r in range(H) for c in range(W))


def mask_rows_bottom_first():
    # window row r holds 1 in its first r + 2 columns, else 0 (no row reads the same as its mirror
    # image across the middle row); stored bottom row first
    return bytes(1 if c <= r + 1 else 0 for r in reversed(range(H)) for c in range(W))


def pedestal():
    return struct.pack("<%df" % N, *[100.0 + r + c / 4.0 for r in range(H) for c in range(W)])


def build():
    blocks = [
        ("frames", frames()),
        ("mask", mask_rows_bottom_first()),
        ("ped", pedestal()),
        ("vsync", struct.pack("<3i", 1000, 2000, -3)),
        ("ppf", struct.pack("<2d", 0.25, -1.5)),
        ("ipf", struct.pack("<2d", 3.0, 4.5)),
        ("phase", struct.pack("<2d", 6.25, 1e-3)),
        ("sensors", struct.pack("<8h", 1, 2, 3, 4, -5, -6, -7, -8)),
    ]
    h = bytearray(HEADER)

    def put(off, v):
        struct.pack_into("<i", h, off, v)

    put(0, 0x0C37A5B0)
    put(4, 1)
    put(8, HEADER)
    put(12, 7)
    h[16:16 + 11] = b"Dec 17 2026"
    put(48, 1)
    put(52, 2)
    put(56, 3)
    for off, v in zip((140, 144, 148, 152), (X, Y, W, H)):
        put(off, v)
    offset = HEADER
    layout = {"frames": (236, None), "mask": (336, None), "ped": (428, None), "vsync": (516, 4),
              "ppf": (608, 8), "ipf": (700, 8), "phase": (792, 8), "sensors": (884, 8)}
    for name, data in blocks:
        at, elem = layout[name]
        put(at, offset)
        put(at + 4, len(data))
        if elem:
            put(at + 8, len(data) // elem)
        offset += len(data)
    put(244, BUCKETS)
    put(248, 1)
    put(252, 8)
    h[344] = 0x5A  # mask bits
    h[976:976 + 1736] = bytes(i % 251 for i in range(1736))
    return bytes(h) + b"".join(d for _, d in blocks)


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    data = build()
    for rel in ("tests/data/ftpsi/small.ftpsi", "tests/data/fuzz/fuzz_ftpsi_reader/small.ftpsi"):
        with open(os.path.join(top, rel), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
