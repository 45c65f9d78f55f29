#!/usr/bin/python3
"""The averaged intensity frame of a stream of frames, with numpy: per pixel the integer mean of
its samples below the saturated value S over all frames (the divisor is the frame count), 65535
where the first frame's sample is saturated.

Input (little-endian): int32 frame count N, pixel count P, bytes per sample (1 or 2), S, then N
frames of P samples. Output: P uint16 means.

Usage: frame_average_reference.py IN OUT
"""
import sys

import numpy as np


def average(frames, saturated):
    f = frames.astype(np.int64)
    ok = f < saturated
    mean = (f * ok).sum(axis=0) // f.shape[0]
    mean[~ok[0]] = 65535
    return mean.astype(np.uint16)


def main():
    raw = open(sys.argv[1], "rb").read()
    n, p, size, saturated = np.frombuffer(raw[:16], dtype="<i4")
    frames = np.frombuffer(raw[16:], dtype="<u1" if size == 1 else "<u2").reshape(n, p)
    average(frames, saturated).astype("<u2").tofile(sys.argv[2])


if __name__ == "__main__":
    main()
