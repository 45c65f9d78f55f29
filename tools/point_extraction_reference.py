#!/usr/bin/python3
"""Reference pixel traces of a frame queue (tests/analysis point extraction).

CASE holds int32 elem_size, elem_res, width, height (the stored window), buckets, first, n, count
of requests; the requested buffer indices (int32); n float64 abscissae; n float64 scale factors;
then the buckets as height x width planes of uint8 (elem_size 1) or uint16.

For every request prints one line "single SAT v..." (the pixel's values of buckets first .. first+n-1
and whether one of them reaches 2^elem_res - 1), then the batch from that index: "batch COUNT" with
COUNT = min(8 or 4, width x height - index), and per row "row SAT MEAN v...": the row's values
less offset r + 0.5, times the scale factors, less their mean over the abscissae, where value k
weighs x[k+1] - x[k-1] and the two end values x[1] - x[0] and x[n-1] - x[n-2].
"""
import struct
import sys

import numpy as np


def main():
    raw = open(sys.argv[1], "rb").read()
    es, res, w, h, nb, first, n, nreq = struct.unpack_from("<8i", raw, 0)
    off = 32
    req = np.frombuffer(raw, "<i4", nreq, off)
    off += 4 * nreq
    x = np.frombuffer(raw, "<f8", n, off)
    off += 8 * n
    scale = np.frombuffer(raw, "<f8", n, off)
    off += 8 * n
    stack = np.frombuffer(raw, "<u1" if es == 1 else "<u2", nb * w * h, off).reshape(nb, w * h)
    top = 2 ** res - 1
    weight = np.empty(n)
    weight[1:-1] = x[2:] - x[:-2]
    weight[0] = x[1] - x[0]
    weight[-1] = x[-1] - x[-2]
    batch = 8 if es == 1 else 4
    out = []
    for idx in req:
        trace = stack[first:first + n, idx].astype(np.int64)
        out.append("single %d %s" % (int((trace >= top).any()), " ".join(str(v) for v in trace)))
        count = min(batch, w * h - idx)
        out.append("batch %d" % count)
        for r in range(count):
            v = stack[first:first + n, idx + r].astype(np.float64)
            sat = int((v >= top).any())
            v = (v - (r + 0.5)) * scale
            m = np.sum(v * weight) / np.sum(weight)
            out.append("row %d %.17g %s" % (sat, m, " ".join("%.17g" % e for e in v - m)))
    print("\n".join(out))


main()
