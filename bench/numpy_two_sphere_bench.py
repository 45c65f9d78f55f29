#!/usr/bin/python3
"""Times a numpy transcription of the two-sphere calculation of bench/bench_two_sphere.cpp on five
1024 x 1024 maps (a tenth of each without data): the copies, the half and quarter turns about the
fiducial (no data where a point turns in from outside), the pair sums with the no-data rule and the
halving rounded half away from zero. Then runs the C++ benchmark (when built) so that both timings
come from one run, and prints the ratio.

Run: /usr/bin/python3 bench/numpy_two_sphere_bench.py [path to bench_two_sphere]
"""
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
from bench_peer import best_ms, google_benchmark  # noqa: E402

SIDE = 1024
NO_DATA = 0x7FFFFFF8
CX, CY = 500, 520


def turn(v, quarter):
    """Whole-pixel turn about (CX, CY) keeping the window: NaN where the source is outside."""
    out = np.full_like(v, np.nan)
    y, x = np.mgrid[0:SIDE, 0:SIDE]
    if quarter == 180:
        sx, sy = 2 * CX - x, 2 * CY - y
    else:
        sx, sy = CX + y - CY, CY - x + CX
    ok = (sx >= 0) & (sx < SIDE) & (sy >= 0) & (sy < SIDE)
    out[ok] = v[sy[ok], sx[ok]]
    return out


def half(v):
    return np.sign(v) * np.floor(np.abs(v) * 0.5 + 0.5)


def two_sphere(maps):
    c, m0, m90, m180, m270 = (np.where(m >= NO_DATA, np.nan, m.astype(np.float64)) for m in maps)
    rc = turn(c, 180)
    s = half(m0 + turn(m180, 180) - c - rc)
    q = turn(half(m90 + turn(m270, 180) - c - rc), -90)
    r = half(s + q)
    return np.where(np.isnan(r), NO_DATA, r).astype(np.int32)


def main():
    rng = np.random.default_rng(97)
    maps = rng.integers(-(2**19), 2**19, size=(5, SIDE, SIDE), dtype=np.int32)
    maps[rng.random((5, SIDE, SIDE)) < 1 / 16] = NO_DATA
    numpy_ms = {"BM_TwoSphere": best_ms(lambda: two_sphere(maps), 3)}
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "release", "bench",
                                                           "bench_two_sphere")
    ours = {}
    if os.path.exists(exe):
        ours = {name.split("/")[0]: ms for name, ms in google_benchmark(exe).items()}
    for name, ms in numpy_ms.items():
        line = f"{name:22s} numpy {ms:9.2f} ms"
        if name in ours:
            line += f"   ours {ours[name]:9.2f} ms   numpy / ours {ms / ours[name]:6.2f}"
        print(line)


if __name__ == "__main__":
    main()
