#!/usr/bin/python3
"""numpy.fft on the sizes of bench/bench_fixed_fft.cpp, timed in the same run as that program,
with the ratio numpy time / our time (above 1: we are faster).

  rows 1024         numpy.fft.fft along the rows of a 1024 x 1024 complex array
  2-D 1024          numpy.fft.fft2 of a 1024 x 1024 complex array
  PSF               |fft2(pupil field zero-padded to 1024)|^2 of the 1024 x 1024 pupil resampled to
                    the 64 x 64 (HiRes) grid, and to 32 x 32 padded to 256, as the library does
  MTF 1024          fft2 of a 512 x 512 pupil field padded to 1024, power, fft2 of the power back

Run from the repository root after scripts/build release:
  env -u OPENBLAS_CORETYPE /usr/bin/python3 bench/numpy_fixed_fft_bench.py
"""
import json
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from bench_peer import best_ms as best  # noqa: E402


def ours():
    exe = os.path.join("build", "release", "bench", "bench_fixed_fft")
    out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_min_time=1"],
                         check=True, capture_output=True, text=True).stdout
    return {b["name"]: b["real_time"] for b in json.loads(out)["benchmarks"]}


def psf(grid, n):
    side = 1024
    y, x = np.mgrid[0:side, 0:side]
    u, w = (x - 511.5) / 512, (y - 511.5) / 512
    r2 = u * u + w * w
    phase = np.where(r2 <= 1, 0.1 * (2 * r2 - 1), np.nan)
    step = side // grid
    small = phase[step // 2::step, step // 2::step]
    field = np.zeros((n, n), complex)
    field[:grid, :grid] = np.where(np.isnan(small), 0, np.exp(2j * np.pi * np.nan_to_num(small)))
    return lambda: np.abs(np.fft.fft2(field)) ** 2


def main():
    rng = np.random.default_rng(1)
    a = rng.integers(-16384, 16384, (1024, 1024)) + 1j * rng.integers(-16384, 16384, (1024, 1024))
    y, x = np.mgrid[0:512, 0:512]
    pupil = np.zeros((1024, 1024))
    pupil[:512, :512] = ((x - 255.5) / 256) ** 2 + ((y - 255.5) / 256) ** 2 <= 1

    def mtf():
        p = np.abs(np.fft.fft2(pupil)) ** 2
        return np.abs(np.fft.fft2(p))

    peers = {
        "BM_FixedFftRows1024": ("fft rows 1024", best(lambda: np.fft.fft(a, axis=1))),
        "BM_FixedFft2d1024": ("fft2 1024", best(lambda: np.fft.fft2(a))),
        "BM_Psf/0": ("32 -> 256 |fft2|^2", best(psf(32, 256))),
        "BM_Psf/1": ("64 -> 1024 |fft2|^2", best(psf(64, 1024))),
        "BM_Mtf1024": ("fft2, power, fft2", best(mtf, 3)),
    }
    mine = ours()
    print(f"{'ours':24s} {'ms':>9s}   {'numpy':24s} {'ms':>9s}  ratio")
    for name, t in mine.items():
        label, ref = peers.get(name, ("", float("nan")))
        print(f"{name:24s} {t:9.2f}   {label:24s} {ref:9.2f}  {ref / t:5.2f}")


if __name__ == "__main__":
    main()
