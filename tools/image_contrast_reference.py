#!/usr/bin/python3
"""Reference contrasts of intensity frames (tests/analysis).

Without arguments: the local contrast of one frame for mt_image_contrast, as a fixture.

For each pixel with its right, lower and lower-right neighbours: 1000 (|a - d| + |b - c|) // (a + b +
c + d), written with numpy over whole arrays; no data ("X") where a neighbour exceeds 0xFFFE, where
the four sum to 0, and on the last row and column. The frame mixes random intensities with flat
patches, dark (all-zero) patches and saturated pixels (0xFFFF) next to 0xFFFE.

Writes tests/data/analysis/image_contrast.txt: "W H", H input rows, "expected", H output rows.
Run: /usr/bin/python3 tools/image_contrast_reference.py

With "image CASE": the image contrast of four phase-shifted frames, written from the rules of the
measure over whole numpy arrays. CASE holds int32 n, w, h, limit, reference, then a float64 f (the
threshold fraction; below 0 the int32 threshold t and the window x, y, w, h within the frames
follow), int32 has_mask, the n frames as h x w uint16 and, with a mask, its inside flags (h x w
uint8) over the frames. Frames 0..3, or 0, 2, 4, 6 from ten frames on; a pixel counts when its four
values lie below limit, it lies inside the mask and |I0 - I2| + |I1 - I3| >= t. Without an explicit
window the window is the bounding box of the mask's inside (all of the frames without a mask) and
t = max(1, trunc(f x reference)). The window is sampled every s rows (s by its area: 1 below 16384,
2 below 32768, 3 below 65536, else 4), the k-th sampled row from column k mod s every s columns.
Prints "contrast points" (100 sum(sqrt(d1^2 + d2^2)) / (reference N) and N s^2) or "error 27"
(nothing counted) or "error 230" (an empty mask).
"""
import os
import struct
import sys

import numpy as np

W, H = 41, 27
OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "analysis", "image_contrast.txt")


def frame():
    rng = np.random.default_rng(34)
    f = rng.integers(0, 65535, size=(H, W), dtype=np.int64)
    f[2:6, 3:9] = 1200            # flat: contrast 0
    f[10:14, 20:25] = 0           # dark: no data inside, defined at its edge
    f[5, 30] = 0xFFFF             # saturated
    f[6, 31] = 0xFFFE             # the largest usable value
    f[20:23, 5:8] = rng.integers(0, 4, size=(3, 3))
    return f


def contrast(f, scale=1000):
    a, b = f[:-1, :-1], f[:-1, 1:]
    c, d = f[1:, :-1], f[1:, 1:]
    s = a + b + c + d
    bad = (a > 0xFFFE) | (b > 0xFFFE) | (c > 0xFFFE) | (d > 0xFFFE) | (s == 0)
    v = np.where(bad, -1, scale * (np.abs(a - d) + np.abs(b - c)) // np.where(s == 0, 1, s))
    out = np.full(f.shape, -1, dtype=np.int64)
    out[:-1, :-1] = v
    return out


def main():
    f = frame()
    e = contrast(f)
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as o:
        o.write(f"{W} {H}\n")
        for row in f:
            o.write(" ".join(str(int(v)) for v in row) + "\n")
        o.write("expected\n")
        for row in e:
            o.write(" ".join("X" if v < 0 else str(int(v)) for v in row) + "\n")


def image(path):
    raw = open(path, "rb").read()
    n, w, h, limit, reference = struct.unpack_from("<5i", raw, 0)
    at = 20
    (f,) = struct.unpack_from("<d", raw, at)
    at += 8
    window = None
    if f < 0:
        t, wx, wy, ww, wh = struct.unpack_from("<5i", raw, at)
        at += 20
        window = (wx, wy, ww, wh)
    (has_mask,) = struct.unpack_from("<i", raw, at)
    at += 4
    frames = np.frombuffer(raw, dtype="<u2", count=n * w * h, offset=at).reshape(n, h, w).astype(np.int64)
    at += 2 * n * w * h
    inside = np.ones((h, w), dtype=bool)
    if has_mask:
        inside = np.frombuffer(raw, dtype=np.uint8, count=w * h, offset=at).reshape(h, w) != 0
    if window is None:
        t = max(1, int(f * reference))
        ys, xs = np.nonzero(inside)
        if ys.size == 0:
            print("error 230")
            return
        window = (xs.min(), ys.min(), xs.max() - xs.min() + 1, ys.max() - ys.min() + 1)
    wx, wy, ww, wh = window
    area = ww * wh
    s = 1 if area < 16384 else 2 if area < 32768 else 3 if area < 65536 else 4
    rr, cc = np.mgrid[0:wh, 0:ww]
    k = rr // s
    sampled = (rr % s == 0) & ((cc - k % s) % s == 0)
    used = [0, 2, 4, 6] if n >= 10 else [0, 1, 2, 3]
    i0, i1, i2, i3 = (frames[u, wy:wy + wh, wx:wx + ww] for u in used)
    valid = (i0 < limit) & (i1 < limit) & (i2 < limit) & (i3 < limit)
    d1, d2 = i0 - i2, i1 - i3
    keep = sampled & inside[wy:wy + wh, wx:wx + ww] & valid & (np.abs(d1) + np.abs(d2) >= t)
    count = int(keep.sum())
    if count == 0:
        print("error 27")
        return
    total = np.sqrt((d1[keep] ** 2 + d2[keep] ** 2).astype(np.float64)).sum()
    print(repr(100.0 * total / (reference * count)), count * s * s)


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "image":
        image(sys.argv[2])
    else:
        main()
