#!/usr/bin/python3
"""Reference regions for the region-finder tests (tests/core/phase_connect_test.cpp): the
4-connected regions of a scattered validity pattern, labelled by scipy.ndimage.label and numbered in
the order of their first point in scan order (the order regions are seeded in), with their sizes,
boxes and the list orders by size and by distance from the largest.

Writes tests/data/regions/scattered.txt:
  W H
  H rows of W ids (-1 = no region)
  order_by_size 1: one line of ids
  order_by_size 0: one line of ids, then one line of their distances
"""
import math
import os

import numpy as np
from scipy import ndimage

W, H = 48, 32
M32 = 0xFFFFFFFF


def valid_pattern():
    # The same hash as the test's: about 58 % of the points valid.
    y, x = np.mgrid[0:H, 0:W].astype(np.uint64)
    u = (x * 0x9E3779B1 + y * 0x85EBCA77 + 12345) & M32
    u ^= u >> 15
    u = (u * 0x2C1B3C6D) & M32
    u ^= u >> 12
    return (u % 100) < 58


def main():
    valid = valid_pattern()
    labels, n = ndimage.label(valid)  # default structure: 4-connectivity in two dimensions
    # Renumber in the scan order of each region's first point.
    first = {}
    for idx, lab in enumerate(labels.ravel()):
        if lab and lab not in first:
            first[lab] = len(first)
    ids = np.full(labels.shape, -1, dtype=np.int64)
    for lab, i in first.items():
        ids[labels == lab] = i
    regions = []
    for i in range(n):
        ys, xs = np.nonzero(ids == i)
        regions.append(dict(id=i, n=len(xs), xmin=int(xs.min()), xmax=int(xs.max()),
                            ymin=int(ys.min()), ymax=int(ys.max())))
    by_size = sorted(regions, key=lambda r: -r['n'])  # stable: ties keep scan order
    ref = by_size[0]

    def centre(r):
        return r['xmin'] + (r['xmax'] - r['xmin']) // 2, r['ymin'] + (r['ymax'] - r['ymin']) // 2

    rx, ry = centre(ref)
    dist = {}
    for r in by_size[1:]:
        cx, cy = centre(r)
        dist[r['id']] = int(math.sqrt((cx - rx) ** 2 + (cy - ry) ** 2))
    by_dist = [ref] + sorted(by_size[1:], key=lambda r: dist[r['id']])

    out = os.path.join(os.path.dirname(__file__), '..', 'tests', 'data', 'regions', 'scattered.txt')
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, 'w') as f:
        f.write(f'{W} {H}\n')
        for row in ids:
            f.write(' '.join(str(v) for v in row) + '\n')
        f.write(' '.join(str(r['id']) for r in by_size) + '\n')
        f.write(' '.join(str(r['id']) for r in by_dist) + '\n')
        f.write(' '.join(['0'] + [str(dist[r['id']]) for r in by_dist[1:]]) + '\n')
    print(f'{n} regions, largest {ref["n"]} points')


if __name__ == '__main__':
    main()
