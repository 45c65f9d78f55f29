#!/usr/bin/python3
"""The minimum-zone flatness of 10^5 points against scipy.optimize.linprog's zone between two
parallel planes (HiGHS), and the MTF map of a wavefront of 512, 1024 and 2048 on a side against numpy (the pupil
sampled on 32 x 32 points, padded to 64, |fft2|^2, |fft2| of that, centred), on the data of
bench/bench_wavelength_tuning.cpp and in the same run; ratio = peer time / ours (above 1: ours is
faster). Also prints both flatness values.

Run from the repository root after scripts/build release:
  env -u OPENBLAS_CORETYPE /usr/bin/python3 bench/scipy_wavelength_tuning_bench.py
"""
import json
import os
import subprocess
import sys

import numpy as np
from scipy.optimize import linprog

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from bench_peer import best_ms as best  # noqa: E402

M = 0xFFFFFFFF


def zone_points():
    y, x = np.mgrid[0:250, 0:400].astype(np.int64)
    hsh = (((x * 73856093) & M) ^ ((y * 19349663) & M) ^ 83492791) & 0xFFFF
    z = hsh % 2000 + 3 * x - 2 * y + ((x - 200) ** 2 + (y - 125) ** 2) // 50
    return x.ravel().astype(float), y.ravel().astype(float), z.ravel().astype(float)


def zone(x, y, z):
    one = np.ones_like(x)
    from scipy.sparse import csr_matrix
    A = csr_matrix(np.r_[np.c_[x, y, one, 0 * one], np.c_[-x, -y, -one, -one]])
    r = linprog([0, 0, 0, 1], A_ub=A, b_ub=np.r_[z, -z], bounds=[(None, None)] * 3 + [(0, None)], method="highs")
    a, b = r.x[0] * 1e-9 / 1e-5, r.x[1] * 1e-9 / 1e-5
    return r.x[3] / np.sqrt(1 + a * a + b * b)


def mtf(side=1024):
    y, x = np.mgrid[0:side, 0:side]
    c, r = (side - 1) / 2, side / 2
    u, v = (x - c) / r, (y - c) / r
    r2 = u * u + v * v
    w = np.where(r2 <= 1, 0.1 * (2 * r2 - 1), np.nan)
    step = side // 32

    def run():
        small = w[step // 2::step, step // 2::step]
        field = np.zeros((64, 64), complex)
        field[:32, :32] = np.where(np.isnan(small), 0, np.exp(2j * np.pi * np.nan_to_num(small)))
        psf = np.abs(np.fft.fft2(field)) ** 2
        return np.fft.fftshift(np.abs(np.fft.fft2(psf)))
    return run


def main():
    exe = os.path.join("build", "release", "bench", "bench_wavelength_tuning")
    out = json.loads(subprocess.run([exe, "--benchmark_format=json"], check=True, capture_output=True,
                                    text=True).stdout)["benchmarks"]
    mine = {b["name"]: b for b in out}
    x, y, z = zone_points()
    flat = zone(x, y, z)
    peers = {"BM_MinZoneFlatness100k": ("linprog zone (HiGHS)", best(lambda: zone(x, y, z), 3)),
             **{f"BM_MtfMap/side:{side}": (f"numpy fft2 MTF {side}: 32 -> 64", best(mtf(side), 20))
                for side in (512, 1024, 2048)}}
    print(f"flatness: ours {mine['BM_MinZoneFlatness100k']['flatness']:.3f}, linprog {flat:.3f} counts")
    print(f"{'ours':26s} {'ms':>9s}   {'peer':26s} {'ms':>9s}  ratio")
    for name, (label, ref) in peers.items():
        t = mine[name]["real_time"]
        print(f"{name:26s} {t:9.3f}   {label:26s} {ref:9.3f}  {ref / t:5.2f}")


if __name__ == "__main__":
    main()
