#!/usr/bin/python3
"""numpy.fft on the sizes of bench/bench_fixed_fft.cpp, timed in the same run as that program,
with the ratio numpy time / our time (above 1: we are faster).

  rows 1024         numpy.fft.fft along the rows of a 1024 x 1024 complex array
  2-D 1024          numpy.fft.fft2 of a 1024 x 1024 complex array
  PSF               |fft2(pupil field zero-padded to 1024)|^2 of the 1024 x 1024 pupil resampled to
                    the 64 x 64 (HiRes) grid, and to 32 x 32 padded to 256, as the library does
                    (the latter also with scipy.fft in complex64)
  MTF 512/1024/2048 ours through the transform of real data, against scipy.fft.rfft2 in float32
                    of the same chain (a pupil of half the side padded to the side, power, the
                    transform of the power back); ours through the complex transform against
                    numpy's fft2 of the same chain

Both sides run on one core (--core, default the last one) in alternating rounds (--rounds); the
figures are medians over the rounds.

Run from the repository root after scripts/build release:
  env -u OPENBLAS_CORETYPE /usr/bin/python3 bench/numpy_fixed_fft_bench.py
"""
import argparse
import os
import sys

import numpy as np
import scipy.fft

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from bench_peer import pinned_rounds  # noqa: E402


def psf(grid, n, single=False):
    side = 1024
    y, x = np.mgrid[0:side, 0:side]
    u, w = (x - 511.5) / 512, (y - 511.5) / 512
    r2 = u * u + w * w
    phase = np.where(r2 <= 1, 0.1 * (2 * r2 - 1), np.nan)
    step = side // grid
    small = phase[step // 2::step, step // 2::step]
    field = np.zeros((n, n), np.complex64 if single else complex)
    field[:grid, :grid] = np.where(np.isnan(small), 0, np.exp(2j * np.pi * np.nan_to_num(small)))
    if single:
        return lambda: np.abs(scipy.fft.fft2(field)) ** 2
    return lambda: np.abs(np.fft.fft2(field)) ** 2


def mtf_chain(side, real):
    q = side // 4
    y, x = np.mgrid[0:2 * q, 0:2 * q]
    pupil = np.zeros((side, side), np.float32 if real else float)
    pupil[:2 * q, :2 * q] = (((x - q + 0.5) / q) ** 2 + ((y - q + 0.5) / q) ** 2 <= 1) * 20000

    def complex_chain():
        p = np.abs(np.fft.fft2(pupil)) ** 2
        return np.abs(np.fft.fft2(p))

    def real_chain():
        f = scipy.fft.rfft2(pupil)
        return scipy.fft.rfft2((f.real * f.real + f.imag * f.imag).astype(np.float32))
    return real_chain if real else complex_chain


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--core", type=int, default=os.cpu_count() - 1)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    rng = np.random.default_rng(1)
    a = rng.integers(-16384, 16384, (1024, 1024)) + 1j * rng.integers(-16384, 16384, (1024, 1024))
    peers = {
        "BM_FixedFftRows1024": ("numpy fft rows 1024", lambda: np.fft.fft(a, axis=1)),
        "BM_FixedFft2d1024": ("numpy fft2 1024", lambda: np.fft.fft2(a)),
        "BM_Psf/0": ("numpy 32 -> 256 |fft2|^2", psf(32, 256)),
        "BM_Psf/0/c64": ("scipy complex64 32 -> 256", psf(32, 256, True)),
        "BM_Psf/1": ("numpy 64 -> 1024 |fft2|^2", psf(64, 1024)),
    }
    for side in (512, 1024, 2048):
        peers[f"BM_MtfComplex/side:{side}"] = ("numpy fft2, power, fft2", mtf_chain(side, False))
        peers[f"BM_Mtf/side:{side}/rfft2"] = ("scipy rfft2 float32 chain", mtf_chain(side, True))
    exe = os.path.join("build", "release", "bench", "bench_fixed_fft")
    mine, theirs = pinned_rounds(exe, None, {k: fn for k, (_, fn) in peers.items()}, args.core, args.rounds)
    print(f"core {args.core}, medians of {args.rounds} alternating rounds; ratio = peer / ours (above 1: ours is faster)")
    print(f"{'ours':24s} {'ms':>9s}   {'peer':28s} {'ms':>9s}  ratio")
    for key, (label, _) in peers.items():
        name = key.removesuffix("/rfft2").removesuffix("/c64")
        t, ref = mine.get(name, float("nan")), theirs[key]
        print(f"{name:24s} {t:9.2f}   {label:28s} {ref:9.2f}  {ref / t:5.2f}")


if __name__ == "__main__":
    main()
