#!/usr/bin/python3
"""Peers of bench/bench_band_crc.cpp: numpy's mean of the heights within the middle half of the
height range of the benchmarks' map (BM_BandMean), and zlib's CRC-32 of the same 64 MiB of bytes,
in memory (BM_BufferCrc) and read from a file (BM_FileCrc).

Run: env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 tools/numpy_band_crc_bench.py
"""
import os
import sys
import zlib

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from aperture_map import NO_DATA, make_aperture_map  # noqa: E402
from numpy_stats_bench import best_of  # noqa: E402

FILE_BYTES = 64 << 20


def xorshift_bytes(n):
    out = np.empty(n // 4, dtype=np.uint32)
    s = 2463534242
    # Generated in Python once; slow but outside the timing.
    for i in range(n // 4):
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        out[i] = s
    return out.astype("<u4").tobytes()


def main():
    z = make_aperture_map(37)
    valid = z[z < NO_DATA]
    lo = int(valid.min()) + (int(valid.max()) - int(valid.min())) // 4
    hi = int(valid.max()) - (int(valid.max()) - int(valid.min())) // 4

    def band_mean():
        return z[(z >= lo) & (z <= hi)].mean()

    print("numpy %s: band mean %8.3f ms (%.6f)" % (np.__version__, best_of(band_mean), band_mean()))
    data = xorshift_bytes(FILE_BYTES)
    path = "/tmp/numpy_band_crc_%d.bin" % os.getpid()
    with open(path, "wb") as f:
        f.write(data)

    def file_crc():
        with open(path, "rb") as f:
            return zlib.crc32(f.read())

    print("zlib %s: crc in memory %8.3f ms, file %8.3f ms (0x%08X)"
          % (zlib.ZLIB_RUNTIME_VERSION, best_of(lambda: zlib.crc32(data)), best_of(file_crc), zlib.crc32(data)))
    os.remove(path)


if __name__ == "__main__":
    main()
