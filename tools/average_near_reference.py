#!/usr/bin/python3
"""Reference maps of the similar-value average filter, written with numpy from its rules alone.

For each pixel with centre value c, every value v of the box (an even size made odd) that holds
data (v < 0x7FFFFFF8) and has |v - c| <= 65535 is added in float32, box rows in order and, in each,
columns in order; with more than (box w x box h) // 8 of them the local mean is trunc(sum / count)
in float32, else no data. Mode 1 leaves value - mean, others the mean; no data where either is.
Pad 0 blanks a border of half a box; pad 1 keeps it (the box cut at the window's edges).

Writes tests/data/maps/average_near.txt. Run: /usr/bin/python3 tools/average_near_reference.py
"""
import os

import numpy as np

NODATA = 0x7FFFFFF8
OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "maps", "average_near.txt")


def filt(win, bw, bh, mode, pad):
    bw += 1 - bw % 2
    bh += 1 - bh % 2
    H, W = win.shape
    hx, hy = bw // 2, bh // 2
    c = win.astype(np.int64)
    s = np.zeros((H, W), dtype=np.float32)
    n = np.zeros((H, W), dtype=np.int64)
    for v in range(bh):
        for u in range(bw):
            d = np.full((H, W), NODATA, dtype=np.int64)
            # the box cut at the window's edges: terms outside it are left out
            y0, y1 = max(0, hy - v), min(H, H + hy - v)
            x0, x1 = max(0, hx - u), min(W, W + hx - u)
            d[y0:y1, x0:x1] = c[y0 + v - hy:y1 + v - hy, x0 + u - hx:x1 + u - hx]
            ok = (d < NODATA) & (np.abs(d - c) <= 65535)
            s = s + np.where(ok, d.astype(np.float32), np.float32(0))
            n += ok
    least = bw * bh // 8
    with np.errstate(divide="ignore", invalid="ignore"):
        q = np.trunc(s / n.astype(np.float32))
    mean = np.where(n > least, q, 0).astype(np.int64)
    good = (n > least) & (c < NODATA)
    res = np.where(good, c - mean if mode == 1 else mean, NODATA)
    if not pad:
        res[:hy, :] = NODATA
        res[H - hy:, :] = NODATA
        res[:, :hx] = NODATA
        res[:, W - hx:] = NODATA
    return res


def make_map(rng, w, h, scale, offset):
    y, x = np.mgrid[0:h, 0:w]
    m = (offset + scale * np.sin(x / 3.1) * np.cos(y / 4.3) + rng.integers(-3000, 3000, (h, w))).astype(np.int64)
    m[:, w // 2:] += 200000  # a step no average may cross
    m[h // 3, :] -= 70000  # a row 70000 counts down
    m[rng.random((h, w)) < 0.08] = NODATA
    m[h - 3:, :4] = NODATA  # an island of one valid pixel in no data
    m[h - 2, 1] = 12345
    return m


def main():
    rng = np.random.default_rng(158)
    cases = [
        # map w, h, window (x, y, w, h), box w, h, mode, pad, value scale and offset (float32 rounds sums
        # of values above 2^24)
        (23, 17, (0, 0, 23, 17), 3, 3, 0, 0, 20000, 0),
        (23, 17, (0, 0, 23, 17), 3, 3, 1, 0, 20000, 0),
        (23, 17, (0, 0, 23, 17), 5, 3, 0, 1, 20000, 0),
        (23, 17, (0, 0, 23, 17), 4, 6, 1, 1, 20000, 0),
        (30, 21, (4, 3, 21, 15), 7, 5, 0, 1, 40000, -5e6),
        (30, 21, (4, 3, 21, 15), 1, 2, 1, 0, 40000, 0),
        (60, 55, (0, 0, 60, 55), 49, 49, 0, 1, 20000, 2147200000),
        (60, 55, (0, 0, 60, 55), 49, 48, 1, 0, 20000, 3.0e7),
    ]
    with open(OUT, "w") as f:
        for w, h, (wx, wy, ww, wh), bw, bh, mode, pad, scale, offset in cases:
            m = make_map(rng, w, h, scale, offset)
            m = np.where(m < NODATA, np.clip(m, -2**31, 2**31 - 1), NODATA)
            out = m.copy()
            out[wy:wy + wh, wx:wx + ww] = filt(m[wy:wy + wh, wx:wx + ww], bw, bh, mode, pad)
            f.write(f"case {w} {h} {wx} {wy} {ww} {wh} {bw} {bh} {mode} {pad}\n")
            for g in (m, out):
                for row in g:
                    f.write(" ".join(str(int(v)) for v in row) + "\n")


if __name__ == "__main__":
    main()
