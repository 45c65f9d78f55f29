#!/usr/bin/python3
"""Phase and modulation maps of acquired bucket frames by the numpy transcription of the bucket
formulas in bucket_phase_reference.py, for the end-to-end acquisition test
(tests/instrument/grab_phase_e2e_test.cpp).

Usage: acquired_phase_reference.py IN OUT
  IN:  int32 n, width, height, elem_size, bits, min_mod, phase_res, then uint16 frames[n][height][width]
  OUT: int32 phase[height][width], then int32 modulation[height][width] (little-endian)
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bucket_phase_reference import bucket_maps  # noqa: E402


def main():
    src, dst = sys.argv[1:3]
    with open(src, "rb") as f:
        n, w, h, size, bits, min_mod, code = struct.unpack("<7i", f.read(28))
        frames = np.frombuffer(f.read(2 * n * w * h), dtype="<u2").reshape(n, h, w)
    top = (1 << bits) - 1
    alg = "5fb" if n == 5 else str(n)
    # The 8-bit 5- and 7-frame formulas test and normalise to 255 whatever the resolution.
    full = 255 if size == 1 and n in (5, 7) else top
    ph, mo = bucket_maps(frames, alg, full, full, min_mod, code)
    with open(dst, "wb") as f:
        f.write(ph.astype("<i4").tobytes())
        f.write(mo.astype("<i4").tobytes())


if __name__ == "__main__":
    main()
