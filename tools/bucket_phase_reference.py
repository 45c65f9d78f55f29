#!/usr/bin/python3
"""Reference maps for the bucket phase tests (tests/phase/bucket_phase_test.cpp): an
independent transcription of the integer bucket formulas (phase, modulation, saturation and
threshold rules) and of the phase-step measurement, applied to synthetic frames
I = A + B cos(phi + k step) + noise with saturated, dark and invalid pixels.

The arc tangent is math.atan2 (the C library's), not numpy.arctan2: on machines with wide vector
units numpy's arctan2 is a vector approximation a few units in the last place away from the C
library's, which would move a truncated phase across an integer now and then.

Writes tests/data/phase/buckets.bin (little-endian):
  "BKT1", int32 case count, then per case
  int32 kind (0 averaged frames, 1 frame buffer, 2 phase step), elem_res, elem_size, frames,
        width, height, min_mod, phase_res, range
  uint16 samples[frames][height][width]
  int32 phase[height][width], int32 modulation[height][width]   (kind 2: step map, then zeros)
"""
import math
import os
import struct

import numpy as np

NO_DATA = 0x7FFFFFF8
W, H = 8, 8


def counts(code):
    return {1: 32768, 2: 131072}.get(code, 4096)


def combos(I, alg):
    """y and x of one algorithm from the int64 bucket planes I[k]."""
    if alg == "5acmat":
        return [(2 * I[2] - I[0] - I[4], 2 * (I[1] - I[3]))]
    if alg == "5fb":
        return [(2 * (I[1] - I[3]), I[0] + I[4] - 2 * I[2])]
    if alg == "7":
        return [(8 * I[3] - 4 * I[1] - 4 * I[5], 7 * (I[2] - I[4]) + I[6] - I[0])]
    if alg == "13":
        y = 4 * (6 * I[6] + 4 * (I[5] + I[7]) - 3 * (I[2] + I[3] + I[9] + I[10]) - I[1] - I[11])
        x = 3 * (7 * (I[4] - I[8]) + I[12] - I[0]) + 16 * (I[5] - I[7]) + 12 * (I[3] - I[9]) + 4 * (I[11] - I[1])
        return [(y, x)]
    S = [I[2 * j] + I[2 * j + 1] for j in range(5)]
    T = [I[2 * j + 1] + I[2 * j + 2] for j in range(5)]
    return [(2 * s[2] - s[0] - s[4], 2 * (s[1] - s[3])) for s in (S, T)]


GAIN = {"5acmat": 2, "5fb": 2, "7": 8, "11": 3.7, "13": 47}
atan2 = np.vectorize(math.atan2, otypes=[np.float64])


def bucket_maps(frames, alg, full, limit, min_mod, code):
    I = frames.astype(np.int64)
    R = counts(code)
    g = GAIN[alg]
    thr = int(min_mod * g + 0.5)
    D = int(full * g + 0.5)
    bad = (I >= limit).any(axis=0)
    P, M = [], []
    for y, x in combos(I, alg):
        bad |= (np.abs(x) + np.abs(y)) < thr
        P.append(np.trunc(R / (2 * math.pi) * atan2(y.astype(float), x.astype(float)) + 0.5).astype(np.int64))
        M.append(np.trunc(np.sqrt((x * x + y * y).astype(float)) * 65535 / D + 0.5).astype(np.int64))
    if alg == "11":
        X, X2 = P
        Y = X2 - X
        Y = np.where(Y < 0, Y + R, np.where(Y >= R, Y - R, Y))
        ph = X + Y // 2
        ph = np.where(ph >= R, ph - R, ph)
        mo = (M[0] + M[1]) // 2
    else:
        ph, mo = P[0], M[0]
    return np.where(bad, NO_DATA, ph), np.where(bad, NO_DATA, mo)


def phase_step(frames, T):
    I = frames.astype(np.int64)
    n = len(I)
    if n >= 10:
        J = [I[2 * j] + I[2 * j + 1] for j in range(5)]
        bad = (frames[:10] == 0xFFFF).any(axis=0)
    else:
        J = [I[j] for j in range(5)]
        bad = (frames[:5] == 0xFFFF).any(axis=0)
    bad |= (np.abs(J[0] - J[2]) + np.abs(J[1] - J[3])) <= T
    first = np.abs(J[1] - J[2]) > np.abs(J[2] - J[3])
    num = np.where(first, J[0] - J[3], J[1] - J[4])
    den = np.where(first, J[1] - J[2], J[2] - J[3])
    bad |= den == 0
    safe = np.where(den == 0, 1, den)
    q = np.abs(num * 128) // np.abs(safe) * np.sign(num * 128) * np.sign(safe)  # toward zero
    bad |= (q < -128) | (q > 384)
    return np.where(bad, NO_DATA, q - 128)


def synthetic(rng, n, step, top, sat_value, invalid_value):
    """n frames over W x H pixels, the last three pixels of every row special: dark (no fringe
    swing), one bucket at the saturation value, one bucket at the invalid value."""
    phi = rng.uniform(-math.pi, math.pi, (H, W))
    A = rng.uniform(0.3, 0.5, (H, W)) * top
    B = rng.uniform(0.05, 0.45, (H, W)) * top
    B[:, 4] = rng.uniform(0.0, 0.004, H) * top  # close to the thresholds
    B[:, 5] = 0
    k = np.arange(n)[:, None, None]
    f = A + B * np.cos(phi + k * step) + rng.normal(0, 0.002 * top, (n, H, W))
    f = np.clip(np.rint(f), 0, top).astype(np.int64)
    for r in range(H):
        f[r % n, r, 6] = sat_value
        f[(r + 3) % n, r, 7] = invalid_value
    return f.astype(np.uint16)


def main():
    rng = np.random.default_rng(39)
    cases = []
    code_cycle = [0, 1, 2, 3]
    ci = 0
    for bits in (8, 12, 16):
        for n in (5, 7, 11, 13):
            step = math.pi / 2 if n < 11 else math.pi / 4
            top = (1 << bits) - 1
            for kind in (0, 1):
                if kind == 0 and bits == 8:
                    continue  # averaged frames are 16-bit whatever the camera
                code = code_cycle[ci % 4]
                ci += 1
                min_mod = [3, 1, 7, 20][ci % 4] * (1 if bits == 8 else 1 << (bits - 8))
                if kind == 0:
                    fr = synthetic(rng, n, step, top, top, 0xFFFF)
                    alg = "5acmat" if n == 5 else str(n)
                    ph, mo = bucket_maps(fr, alg, top, 0xFFFF, min_mod, code)
                    cases.append((0, bits, 2, fr, min_mod, code, top, ph, mo))
                else:
                    size = 1 if bits == 8 else 2
                    fr = synthetic(rng, n, step, top, top, top)
                    alg = "5fb" if n == 5 else str(n)
                    eight = size == 1 and n in (5, 7)
                    full = 255 if eight else top
                    ph, mo = bucket_maps(fr, alg, full, full, min_mod, code)
                    cases.append((1, bits, size, fr, min_mod, code, 0, ph, mo))
    # An 8-bit buffer of 6-bit samples: the 5- and 7-step algorithms test 255 and normalise to it,
    # the 11- and 13-step ones test and normalise to 63.
    for n in (5, 13):
        step = math.pi / 2 if n < 11 else math.pi / 4
        fr = synthetic(rng, n, step, 90, 70, 255)
        alg = "5fb" if n == 5 else str(n)
        full = 255 if n == 5 else 63
        ph, mo = bucket_maps(fr, alg, full, full, 2, 1)
        cases.append((1, 6, 1, fr, 2, 1, 0, ph, mo))
    # The phase step from 7 frames at 90 degrees and from 12 at 45 (pairs of frames 0..9).
    for n, step in ((7, math.pi / 2), (12, math.pi / 4)):
        fr = synthetic(rng, n, step, 4095, 4095, 0xFFFF)
        T = 40
        st = phase_step(fr, T)
        cases.append((2, 12, 2, fr, T, 0, 4095, st, np.zeros_like(st)))

    out = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "phase", "buckets.bin")
    with open(out, "wb") as fh:
        fh.write(b"BKT1" + struct.pack("<i", len(cases)))
        for kind, res, size, fr, T, code, rng_, a, b in cases:
            fh.write(struct.pack("<9i", kind, res, size, len(fr), W, H, T, code, rng_))
            fh.write(fr.astype("<u2").tobytes())
            fh.write(a.astype("<i4").tobytes())
            fh.write(b.astype("<i4").tobytes())
    print(f"{len(cases)} cases written to {os.path.normpath(out)}")


if __name__ == "__main__":
    main()
