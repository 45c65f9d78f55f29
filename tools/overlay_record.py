#!/usr/bin/python3
"""Decodes 80-byte overlay graphics command records, independently of the program.

Run as: overlay_record.py HEX [HEX ...]   (each HEX is one record, 160 hex digits)

Prints one line per record: "kind row_bytes rows extent_w extent_h pos_x pos_y mode operation
zero_ok has_image", where zero_ok is 1 when every byte outside the named fields is zero and
has_image is 1 when the 64-bit image pointer at offset 72 is set. The layout: little-endian
32-bit fields at 0 (kind), 4 (row length in bytes), 8 (rows), 12 and 16 (coordinate extent), 24
and 28 (position), 32 and 36 (the two fixed fields), a 64-bit pointer at 72.
"""
import struct
import sys

FIELDS = [(0, "kind"), (4, "row_bytes"), (8, "rows"), (12, "extent_w"), (16, "extent_h"),
          (24, "pos_x"), (28, "pos_y"), (32, "mode"), (36, "operation")]


def decode(record):
    if len(record) != 80:
        raise ValueError("a record is 80 bytes, not %d" % len(record))
    values = [struct.unpack_from("<i", record, at)[0] for at, _ in FIELDS]
    named = set()
    for at, _ in FIELDS:
        named.update(range(at, at + 4))
    named.update(range(72, 80))
    zero_ok = all(record[i] == 0 for i in range(80) if i not in named)
    (pointer,) = struct.unpack_from("<Q", record, 72)
    return values + [int(zero_ok), int(pointer != 0)]


def main(args):
    for text in args:
        print(" ".join(str(v) for v in decode(bytes.fromhex(text))))


if __name__ == "__main__":
    main(sys.argv[1:])
