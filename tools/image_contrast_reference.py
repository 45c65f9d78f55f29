#!/usr/bin/python3
"""Reference local contrast of an intensity frame for mt_image_contrast (tests/analysis).

For each pixel with its right, lower and lower-right neighbours: 1000 (|a - d| + |b - c|) // (a + b +
c + d), written with numpy over whole arrays; no data ("X") where a neighbour exceeds 0xFFFE, where
the four sum to 0, and on the last row and column. The frame mixes random intensities with flat
patches, dark (all-zero) patches and saturated pixels (0xFFFF) next to 0xFFFE.

Writes tests/data/analysis/image_contrast.txt: "W H", H input rows, "expected", H output rows.
Run: /usr/bin/python3 tools/image_contrast_reference.py
"""
import os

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


if __name__ == "__main__":
    main()
