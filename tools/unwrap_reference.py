#!/usr/bin/python3
"""References of the noise-tolerant phase connection, on little-endian int32 maps (rows of W
values; 0x7FFFFFF8 and above is no data) with F counts per fringe.

    unwrap_reference.py unwrap IN W H F OUT     skimage.restoration.unwrap_phase of the masked map,
                                                back in counts (rounded), no data where masked
    unwrap_reference.py merit IN W H F MODE OUT the merit map: mode 1 the mean wrapped distance to
                                                the valid 8-neighbours (at least three), else the
                                                residual of the 3 x 3 values about the plane through
                                                the centre, missing values filled with the mean
"""
import sys

import numpy as np

NO_DATA = 0x7FFFFFF8


def load(path, w, h):
    return np.fromfile(path, "<i4").reshape(h, w).astype(np.int64)


def unwrap(m, f):
    from skimage.restoration import unwrap_phase

    valid = m < NO_DATA
    phase = np.where(valid, m, 0) * (2 * np.pi / f)
    # skimage wants the phase wrapped into [-pi, pi).
    phase = (phase + np.pi) % (2 * np.pi) - np.pi
    u = unwrap_phase(np.ma.masked_array(phase, ~valid))
    out = np.rint(np.ma.getdata(u) * f / (2 * np.pi)).astype(np.int64)
    return np.where(valid, out, NO_DATA)


def merit_neighbours(m, f):
    h, w = m.shape
    valid = m < NO_DATA
    out = np.full(m.shape, NO_DATA, np.int64)
    for y in range(h):
        for x in range(w):
            if not valid[y, x]:
                continue
            ds = []
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    yy, xx = y + dy, x + dx
                    if (dy or dx) and 0 <= yy < h and 0 <= xx < w and valid[yy, xx]:
                        d = abs(m[yy, xx] - m[y, x])
                        ds.append(d if d <= f // 2 else f - d)
            if len(ds) >= 3:
                out[y, x] = sum(ds) // len(ds)
    return out


def tdiv(a, b):
    q = abs(a) // b
    return q if a >= 0 else -q


def merit_plane(m, f):
    h, w = m.shape
    valid = m < NO_DATA
    mean = int(np.mean(m[valid])) if valid.any() else 0
    work = np.full((h + 2, w + 2), mean, np.int64)
    work[1:-1, 1:-1] = np.where(valid, m, mean)
    out = np.full(m.shape, NO_DATA, np.int64)
    half = f // 2
    for y in range(h):
        for x in range(w):
            if not valid[y, x]:
                continue
            c = m[y, x]
            v = work[y:y + 3, x:x + 3].copy()
            v -= f * np.ceil((v - c - half) / f).clip(0).astype(np.int64)
            v += f * np.ceil((-half - (v - c)) / f).clip(0).astype(np.int64)
            i = np.array([-1, 0, 1])
            sx = tdiv(int((v * i[None, :]).sum()), 6)
            sy = tdiv(int((v * i[:, None]).sum()), 6)
            plane = c + i[None, :] * sx + i[:, None] * sy
            out[y, x] = int(np.abs(v - plane).sum()) // 8
    return out


def main():
    mode = sys.argv[1]
    w, h, f = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    m = load(sys.argv[2], w, h)
    if mode == "unwrap":
        out = unwrap(m, f)
    else:
        out = merit_neighbours(m, f) if sys.argv[6] == "1" else merit_plane(m, f)
    out.astype("<i4").tofile(sys.argv[-1])


if __name__ == "__main__":
    main()
