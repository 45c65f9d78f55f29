#!/usr/bin/python3
"""Reference per-frame contrast of the focus-scan kernels, and least-squares surfaces through
point triples, written with numpy from the pixel patterns alone.

Fringe kernel: rows in a period of 12 (4 dense, 8 sparse); a sparse row reads groups of 4 columns
and skips 8. d = |frame l - frame l-2| for l = 2..n-1; the total adds d >= threshold; the maps keep
the largest d and its frame (a tie keeps the earlier frame).
Image kernel: rows j with j % 8 < 4 and j < rows - 1, columns c with c % 8 < 3 and c + 1 < width and
mask[j, c] set; g = |p[j,c] - p[j+1,c+1]| + |p[j,c+1] - p[j+1,c]|; every g adds to the total; the
map keeps min(g, 65535).
Point triples: numpy.linalg.lstsq on the design matrix of each fit type; rms of the residuals.

Writes tests/data/autofocus/contrast_kernels.txt and tests/data/autofocus/point_triple_fit.txt.
Run: /usr/bin/python3 tools/contrast_kernels_reference.py
"""
import os

import numpy as np

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "autofocus")
W, H, N = 40, 27, 6  # a width that is a multiple of 4 but not of 12


def fringe_pattern():
    sel = np.zeros((H, W), dtype=bool)
    for r in range(H):
        if r % 12 < 4:
            sel[r, :] = True
        else:
            for k in range(0, W, 12):
                sel[r, k:k + 4] = True
    return sel


def image_pattern(mask):
    sel = np.zeros((H, W), dtype=bool)
    rows = [j for j in range(H - 1) if j % 8 < 4]
    cols = [c for c in range(W - 1) if c % 8 < 3]
    sel[np.ix_(rows, cols)] = True
    return sel & (mask != 0)


def run(frames, mask, threshold):
    out = []
    sel = fringe_pattern()
    fm = np.zeros((H, W), dtype=np.int64)
    cm = np.zeros((H, W), dtype=np.int64)
    totals = []
    for l in range(2, N):
        d = np.abs(frames[l] - frames[l - 2])
        totals.append(int(d[sel & (d >= threshold)].sum()))
        better = sel & (d > cm)
        cm[better] = d[better]
        fm[better] = l
    out.append(("fringe", totals, fm, cm))
    sel = image_pattern(mask)
    fm = np.zeros((H, W), dtype=np.int64)
    cm = np.zeros((H, W), dtype=np.int64)
    totals = []
    for l in range(N):
        p = frames[l]
        g = np.zeros((H, W), dtype=np.int64)
        g[:-1, :-1] = np.abs(p[:-1, :-1] - p[1:, 1:]) + np.abs(p[:-1, 1:] - p[1:, :-1])
        totals.append(int(g[sel].sum()))
        kept = np.minimum(g, 65535)
        better = sel & (kept > cm)
        cm[better] = kept[better]
        fm[better] = l
    out.append(("image", totals, fm, cm))
    return out


def scene(rng, bits):
    top = 255 if bits == 8 else 65535
    frames = rng.integers(0, top + 1, size=(N, H, W), dtype=np.int64)
    # Flat, nearly flat and repeated patches give ties and threshold-equal differences.
    frames[:, 0:6, 0:10] = rng.integers(0, 3, size=(N, 6, 10))
    frames[:, 12:16, 20:28] = 100
    frames[4, 12:16, 20:28] = 107  # d = 7 = the threshold against frame 2
    frames[2] = np.where(rng.random((H, W)) < 0.2, frames[0], frames[2])
    if bits == 16:
        frames[:, 20, 8] = 0
        frames[:, 20, 9] = 65535
        frames[:, 21, 8] = 65535
        frames[:, 21, 9] = 0  # a cross of 131070
    mask = (rng.random((H, W)) < 0.8).astype(np.int64)
    return frames, mask


def write_kernels(f, bits, frames, mask, threshold):
    f.write(f"bits {bits} {W} {H} {N} {threshold}\n")
    for row in mask:
        f.write(" ".join(str(int(v)) for v in row) + "\n")
    for fr in frames:
        for row in fr:
            f.write(" ".join(str(int(v)) for v in row) + "\n")
    for name, totals, fm, cm in run(frames, mask, threshold):
        f.write(name + " " + " ".join(str(t) for t in totals) + "\n")
        for m in (fm, cm):
            for row in m:
                f.write(" ".join(str(int(v)) for v in row) + "\n")


def design(x, y, t):
    one = np.ones_like(x)
    cols = [[one], [one, y, x], [one, y, x, x * x + y * y], [one, y, x, x * y, y * y, x * x]][t]
    return np.stack(cols, axis=1)


def write_fits(f):
    rng = np.random.default_rng(157)
    sets = []
    p = rng.uniform(-2, 2, size=(25, 3)).astype(np.float32)
    p[:, 2] = (3 + 0.5 * p[:, 1] - 1.25 * p[:, 0] + 0.3 * p[:, 0] * p[:, 1] + rng.normal(0, 0.2, 25)).astype(np.float32)
    sets.append(p)
    q = rng.uniform(0, 1, size=(9, 3)).astype(np.float32) * np.float32([1.5, 0.75, 4.0e6])
    sets.append(q)
    r = rng.uniform(-1, 1, size=(12, 3)).astype(np.float32)
    r[3] = [np.finfo(np.float32).max, 0, 0]  # left out
    r[7] = [0, 0, np.finfo(np.float32).max]
    sets.append(r)
    f.write(f"{len(sets)}\n")
    for s in sets:
        f.write(f"{len(s)}\n")
        for x, y, z in s:
            f.write(f"{float(x):.9g} {float(y):.9g} {float(z):.9g}\n")
        ok = ~(s >= np.finfo(np.float32).max).any(axis=1)
        x, y, z = (s[ok, i].astype(np.float64) for i in range(3))
        for t in range(4):
            a = design(x, y, t)
            c, *_ = np.linalg.lstsq(a, z, rcond=None)
            rms = float(np.sqrt(np.mean((z - a @ c) ** 2)))
            f.write(f"{t} {int(ok.sum())} " + " ".join(f"{v:.17g}" for v in c) + f" {rms:.17g}\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    rng = np.random.default_rng(152)
    with open(os.path.join(OUT, "contrast_kernels.txt"), "w") as f:
        for bits, threshold in ((8, 7), (16, 7)):
            frames, mask = scene(rng, bits)
            write_kernels(f, bits, frames, mask, threshold)
    with open(os.path.join(OUT, "point_triple_fit.txt"), "w") as f:
        write_fits(f)


if __name__ == "__main__":
    main()
